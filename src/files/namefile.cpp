// Reading the name file.
#include "files/namefile.h"

#include "core/startup.h"
#include "core/teamtable.h"
#include "files/fileio.h"

#include <cstdio>

ExitCode readnames(const std::string& path, bool quiet) {
    namefile = fileopen(path.c_str(), "rb");
    if (!namefile)
        return exitnameopen;
    // Driver records are fetched one by one by number; nothing but the
    // numbers in the table decides which are read.
    for (TeamRecord& team : teamtable) {
        for (int seat = 0; seat < 2; ++seat) {
            int8_t number = team.drivernumber[seat];
            if (number == 0)
                continue;
            if (number < 0 || !fileseek(namefile, (number - 1) * driverrecordsize) ||
                !fileread(namefile, team.drivername[seat], driverrecordsize))
                return exitnameread;
        }
        if (!quiet)
            std::putchar('\n');
    }
    if (!fileseek(namefile, teamnamesoffset))
        return exitnameread;
    for (TeamRecord& team : teamtable)
        if (!fileread(namefile, team.teamname, teamrecordsize))
            return exitnameread;
    fileclose(namefile);
    return exitok;
}

void readnamefile(const char* path) {
    namefilepath = path;
    if (ExitCode result = readnames(namefilepath))
        exitwithcode(result);
}
