// The platform services for pado-table, which loads and saves like the editor
// but never opens a display: no screen, no mouse, no sound, and no key wait.
// The editor's console texts are not pado-table's: main sends standard output
// nowhere while the editor's load runs, and tells failures in its own words.
#include "screen/services.h"

#include <chrono>
#include <cstdio>

bool backendopen() {
    return false;
}

void backendclose() {}

void backenddirty() {}

void initmouse() {}

void hidemouse() {}

void showmouse() {}

PressInfo querypress() {
    return {false, 0, 0};
}

void sound(int) {}

void nosound() {}

void delay(int) {}

void keydelay(int) {}

int gettime() {
    auto sinceepoch = std::chrono::system_clock::now().time_since_epoch();
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceepoch).count();
    return static_cast<int>(milliseconds % 1000 / 10);
}

void getch() {
    // A command-line tool does not wait for a key; main has told of the
    // damaged settings file in its own words.
}

TimeOfDay timeofday() {
    return {0, 0, 0};
}

void settitle(const char*) {}

const char* backendfailure() {
    return "pado-table has no display";
}

bool desktopmessage(const char*) {
    return false;
}

void showbox(const char*) {}

void showfailure(const char*) {}

CloseChoice askbeforeclosing() {
    return CloseChoice::cancel;
}

OverwriteChoice askoverwrite() {
    return OverwriteChoice::cancel;
}
