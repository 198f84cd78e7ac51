// The editor in its window.
#include "core/startup.h"
#include "screen/console.h"

int main(int argc, char** argv) {
    keepconsoleopen();
    startup(argc, argv);
}
