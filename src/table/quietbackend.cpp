// The platform services for pado-table, which loads and saves like the editor
// but never opens a display: no screen, no mouse, no sound, and no key wait.
// The editor's console messages reach the console as they are; main points
// standard output at standard error around them.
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

int gettime() {
    auto sinceepoch = std::chrono::system_clock::now().time_since_epoch();
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceepoch).count();
    return static_cast<int>(milliseconds % 1000 / 10);
}

void getch() {
    // A command-line tool does not wait for a key. The line feed ends the
    // prompt's line, as the key would have on a console.
    std::fflush(stdout);
    std::fputc('\n', stderr);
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

CloseChoice askbeforeclosing() {
    return CloseChoice::cancel;
}
