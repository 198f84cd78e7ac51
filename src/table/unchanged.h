// Whether a save would change anything: the bytes the editor's save would
// write into pado.dta and gp.exe, compared with what the files hold now, so
// that an import that changes nothing writes nothing.
#pragma once

// True when the settings file (under the name the load found) already holds
// the whole team table as it stands, and every stretch of gp.exe that the
// save writes already holds what the save would write there. False when
// either differs, is missing, or cannot be read.
bool savechangesnothing();
