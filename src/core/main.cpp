// The editor in its window.
#include "core/startup.h"

int main(int argc, char** argv) {
    startup(argc, argv);
}
