// The Linux desktop's own boxes and file dialog, with zenity and kdialog
// played by scripts of the test's own, alone on the PATH: what each is asked,
// and how each answer and failure is taken, with the portal's address
// decoding and the order the dialogs are asked in.
#include "desktop/desktop.h"
#include "desktop/linux/desktop_linux.h"
#include "desktop/linux/portal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include <csignal>
#include <sys/time.h>

// What the editor's window does while a dialog is open, and its own box:
// counted here.
namespace {
int dialogwaits = 0;
std::vector<std::string> ownboxes;
} // namespace

void whiledialogopen() {
    ++dialogwaits;
}

void showmessagebox(const std::string& text) {
    ownboxes.push_back(text);
}

namespace {

namespace fs = std::filesystem;

std::string readtext(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The arguments as the stand-in writes them: each on a line of its own.
std::string aslines(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += word + "\n";
    return text;
}

// printf's format that writes text one byte at a time, a pause after each,
// so that every read of the pipe gets a byte alone.
std::string slowly(const std::string& text) {
    std::string script;
    for (unsigned char c : text) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\%03o", c);
        script += std::string("printf '") + escaped + "'; /bin/sleep 0.03; ";
    }
    return script;
}

class Dialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/pado-dialogs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directory(dir / "bin");
        for (const char* name : {"PATH", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // Only the stand-ins are found, and no session bus, so no portal.
        setenv("PATH", (dir / "bin").c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("XDG_RUNTIME_DIR");
        dialogwaits = 0;
        ownboxes.clear();
    }

    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        fs::remove_all(dir);
    }

    // A stand-in for program: it writes its arguments to NAME.args and the
    // statuses zenity was told to NAME.statuses, then runs body.
    void standin(const std::string& name, const std::string& body) {
        fs::path script = dir / "bin" / name;
        std::ofstream out(script);
        out << "#!/bin/sh\n"
            << "printf '%s\\n' \"$@\" >'" << (dir / (name + ".args")).string() << "'\n"
            << "printf '%s %s\\n' \"$ZENITY_ESC\" \"$ZENITY_CANCEL\" >'"
            << (dir / (name + ".statuses")).string() << "'\n"
            << body << "\n";
        out.close();
        fs::permissions(script, fs::perms::owner_all);
    }

    // No stand-in, and nothing that one wrote.
    void clearstandins() {
        fs::remove_all(dir / "bin");
        fs::create_directory(dir / "bin");
        for (const char* name : {"zenity.args", "kdialog.args"})
            fs::remove(dir / name);
    }

    std::string argsof(const std::string& name) { return readtext(dir / (name + ".args")); }
    bool ran(const std::string& name) { return fs::exists(dir / (name + ".args")); }

    fs::path dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

BoxRequest onebutton(BoxIcon icon, const std::string& text, const std::string& detail) {
    BoxRequest box;
    box.icon = icon;
    box.text = text;
    box.detail = detail;
    box.buttons = {"OK"};
    return box;
}

// The close question's layout: the extra button, then Cancel, then Save.
BoxRequest closequestion() {
    BoxRequest box;
    box.icon = BoxIcon::warning;
    box.text = "Save the changes before closing?";
    box.detail = "Your changes are lost if you don't save them.";
    box.buttons = {"Close without saving", "Cancel", "Save"};
    box.returnbutton = 2;
    box.escapebutton = 1;
    return box;
}

TEST_F(Dialogs, AOneButtonBoxGoesToZenityElseKdialogWithItsTextAndIcon) {
    const struct {
        const char* zenity;  // the stand-in's body, or null for none
        const char* kdialog; // likewise
        BoxIcon icon;
        unsigned long parent;
        int expected;
        // Empty: not run; {"x"}: run, its arguments not checked.
        std::vector<std::string> zenityargs;
        std::vector<std::string> kdialogargs;
    } cases[] = {
        {"exit 0",
         "exit 0",
         BoxIcon::error,
         0,
         0,
         {"--title=pado", "--no-markup", "--text=No gp.exe here.", "", "It is missing.", "--error",
          "--ok-label=OK"},
         {}},
        {"exit 0",
         nullptr,
         BoxIcon::warning,
         77,
         0,
         {"--title=pado", "--no-markup", "--text=No gp.exe here.", "", "It is missing.",
          "--attach=77", "--warning", "--ok-label=OK"},
         {}},
        // zenity's 1 is also "nothing could be shown": kdialog is asked.
        {"exit 1",
         "exit 0",
         BoxIcon::information,
         0,
         0,
         {"x"},
         {"--title", "pado", "--msgbox", "No gp.exe here.", "", "It is missing."}},
        {nullptr,
         "exit 1",
         BoxIcon::warning,
         91,
         0,
         {},
         {"--title", "pado", "--attach", "91", "--sorry", "No gp.exe here.", "", "It is missing."}},
        {nullptr,
         "exit 2",
         BoxIcon::error,
         0,
         0,
         {},
         {"--title", "pado", "--error", "No gp.exe here.", "", "It is missing."}},
        // kdialog's failures: the caller then shows a box of its own.
        {nullptr, "exit 3", BoxIcon::error, 0, -1, {}, {"x"}},
        {nullptr, "exit 254", BoxIcon::error, 0, -1, {}, {"x"}},
        {"exit 1", "exit 255", BoxIcon::error, 0, -1, {"x"}, {"x"}},
        {"kill -9 $$", nullptr, BoxIcon::error, 0, -1, {"x"}, {}},
        {nullptr, nullptr, BoxIcon::error, 0, -1, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zenity ? c.zenity : "no zenity") + ", " +
                     (c.kdialog ? c.kdialog : "no kdialog"));
        clearstandins();
        if (c.zenity)
            standin("zenity", c.zenity);
        if (c.kdialog)
            standin("kdialog", c.kdialog);
        BoxRequest box = onebutton(c.icon, "No gp.exe here.", "It is missing.");
        EXPECT_EQ(systembox(box, c.parent), c.expected);
        EXPECT_EQ(ran("zenity"), !c.zenityargs.empty());
        if (c.zenityargs.size() > 1) {
            EXPECT_EQ(argsof("zenity"), aslines(c.zenityargs));
            EXPECT_EQ(readtext(dir / "zenity.statuses"), "4 5\n");
        }
        EXPECT_EQ(ran("kdialog"), !c.kdialogargs.empty());
        if (c.kdialogargs.size() > 1) {
            EXPECT_EQ(argsof("kdialog"), aslines(c.kdialogargs));
        }
    }
}

TEST_F(Dialogs, AQuestionsAnswerIsTheButtonChosen) {
    const std::vector<std::string> zenityquestion = {
        "--title=pado",
        "--no-markup",
        "--text=Save the changes before closing?",
        "",
        "Your changes are lost if you don't save them.",
        "--question",
        "--icon-name=dialog-warning",
        "--ok-label=Save",
        "--cancel-label=Cancel",
        "--extra-button=Close without saving"};
    const std::vector<std::string> kdialogquestion = {
        "--title",
        "pado",
        "--warningyesnocancel",
        "Save the changes before closing?\n\nYour changes are lost if you don't save them.",
        "--yes-label",
        "Save",
        "--no-label",
        "Close without saving",
        "--cancel-label",
        "Cancel"};
    const struct {
        std::string zenity;
        std::string kdialog;
        int expected;
    } cases[] = {
        {"exit 0", "", 2},
        {"exit 5", "", 1},
        // An extra button prints its label, here a byte at a time, and ends
        // as Escape does; Escape itself prints nothing.
        {slowly("Close without saving\n") + "exit 4", "", 0},
        {"exit 4", "", 1},
        {"echo Cancel; exit 4", "", 1},
        {"echo Save; exit 4", "", 1},
        {"echo Close without; exit 4", "", 1},
        {"exit 1", "exit 0", 2},
        {"exit 1", "exit 1", 0},
        {"exit 1", "exit 2", 1},
        {"exit 1", "exit 3", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zenity + " / " + c.kdialog);
        clearstandins();
        standin("zenity", c.zenity);
        if (!c.kdialog.empty())
            standin("kdialog", c.kdialog);
        EXPECT_EQ(systembox(closequestion(), 0), c.expected);
        EXPECT_EQ(argsof("zenity"), aslines(zenityquestion));
        if (!c.kdialog.empty()) {
            EXPECT_EQ(argsof("kdialog"), aslines(kdialogquestion));
        }
    }
}

TEST_F(Dialogs, AQuestionOfTwoAsksKdialogYesOrNo) {
    BoxRequest box;
    box.icon = BoxIcon::warning;
    box.text = "Overwrite it?";
    box.buttons = {"Cancel", "Overwrite"};
    box.returnbutton = 0;
    box.escapebutton = 0;
    for (auto [status, expected] : {std::pair{0, 1}, {1, 0}, {2, 0}, {9, -1}}) {
        SCOPED_TRACE(status);
        clearstandins();
        standin("kdialog", "exit " + std::to_string(status));
        EXPECT_EQ(systembox(box, 0), expected);
        EXPECT_EQ(argsof("kdialog"), aslines({"--title", "pado", "--warningyesno", "Overwrite it?",
                                              "--yes-label", "Overwrite", "--no-label", "Cancel"}));
    }
    // zenity is told to make Cancel the default.
    standin("zenity", "exit 0");
    EXPECT_EQ(systembox(box, 0), 1);
    EXPECT_NE(argsof("zenity").find("--default-cancel\n"), std::string::npos);
}

TEST_F(Dialogs, TheWindowIsKeptAliveWhileADialogIsOpen) {
    standin("zenity", "/bin/sleep 0.6; exit 0");
    EXPECT_EQ(systembox(onebutton(BoxIcon::error, "Busy.", ""), 0), 0);
    EXPECT_GE(dialogwaits, 3);
}

void ignoresignal(int) {}

// Signals while a dialog is open (a terminal's Ctrl+C or resize, a timer)
// interrupt the waits for its answer; none of them makes the wait end early
// or go on past the dialog's end. The box runs in a child process, so that a
// wait that never ends fails the test instead of hanging it.
TEST_F(Dialogs, SignalsWhileADialogIsOpenChangeNoAnswer) {
    standin("zenity", slowly("Close without saving\n") + "exit 4");
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct sigaction action {};
        action.sa_handler = ignoresignal;
        sigaction(SIGALRM, &action, nullptr);
        itimerval every{{0, 7000}, {0, 7000}};
        setitimer(ITIMER_REAL, &every, nullptr);
        _exit(systembox(closequestion(), 0) + 10);
    }
    int status = 0;
    pid_t ended = 0;
    for (int tries = 0; tries < 200 && ended == 0; ++tries) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0)
            usleep(50000);
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the box did not end within 10 s of its dialog";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10);
}

TEST_F(Dialogs, TheNameFileIsChosenInZenityElseKdialog) {
    const std::string zenityargs =
        aslines({"--file-selection", "--title=Choose the name file in your game's directory",
                 "--file-filter=Name files (*.nam) | *.nam *.NAM *.Nam",
                 "--file-filter=All files | *", "--filename=/games/gp/"});
    const struct {
        std::string zenity; // empty: none
        std::string kdialog;
        DialogResult result;
        const char* path;
        bool kdialogasked;
    } cases[] = {
        {"echo /games/gp/NAMES.NAM; exit 0", "", DialogResult::chosen, "/games/gp/NAMES.NAM",
         false},
        {slowly("/games/gp/a b.nam\n"), "", DialogResult::chosen, "/games/gp/a b.nam", false},
        {"exit 5", "exit 0", DialogResult::cancelled, "", false},
        {"exit 4", "exit 0", DialogResult::cancelled, "", false},
        // A failure, no path or more than one: the next dialog is asked.
        {"exit 1", "echo /k/NAMES.NAM", DialogResult::chosen, "/k/NAMES.NAM", true},
        {"exit 0", "echo /k/NAMES.NAM", DialogResult::chosen, "/k/NAMES.NAM", true},
        {"printf '/a.nam\\n/b.nam\\n'", "echo /k/NAMES.NAM", DialogResult::chosen, "/k/NAMES.NAM",
         true},
        {"echo /a.nam; exit 3", "exit 1", DialogResult::cancelled, "", true},
        {"", "echo /k/NAMES.NAM", DialogResult::chosen, "/k/NAMES.NAM", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zenity + " / " + c.kdialog);
        clearstandins();
        if (!c.zenity.empty())
            standin("zenity", c.zenity);
        if (!c.kdialog.empty())
            standin("kdialog", c.kdialog);
        std::string path = "unchanged";
        EXPECT_EQ(choosenamefile(path, "/games/gp"), c.result);
        if (c.result == DialogResult::chosen) {
            EXPECT_EQ(path, c.path);
        }
        if (!c.zenity.empty()) {
            EXPECT_EQ(argsof("zenity"), zenityargs);
            EXPECT_EQ(readtext(dir / "zenity.statuses"), "4 5\n");
        }
        EXPECT_EQ(ran("kdialog"), c.kdialogasked);
        if (c.kdialogasked) {
            EXPECT_EQ(
                argsof("kdialog"),
                aslines({"--title", "Choose the name file in your game's directory",
                         "--getopenfilename", "/games/gp/", "Name files (*.nam *.NAM *.Nam)"}));
        }
    }
    EXPECT_TRUE(ownboxes.empty());
}

TEST_F(Dialogs, KdialogOpensInHomeWithoutAFolderAndNoDialogIsTold) {
    standin("kdialog", "exit 1");
    setenv("HOME", "/home/player", 1);
    std::string path;
    EXPECT_EQ(choosenamefile(path, ""), DialogResult::cancelled);
    EXPECT_EQ(argsof("kdialog"),
              aslines({"--title", "Choose the name file in your game's directory",
                       "--getopenfilename", "/home/player", "Name files (*.nam *.NAM *.Nam)"}));
    EXPECT_TRUE(ownboxes.empty());

    // No dialog at all is not a cancel: the desktop start ends as failed.
    fs::remove(dir / "bin" / "kdialog");
    EXPECT_EQ(choosenamefile(path, ""), DialogResult::unavailable);
    ASSERT_EQ(ownboxes.size(), 1u);
    EXPECT_NE(ownboxes[0].find("pado found no file dialog on this desktop"), std::string::npos);
}

TEST(DialogOrder, AFolderGoesToADialogProgramWhereThePortalWouldPassOverIt) {
    using D = FileDialog;
    const struct {
        dbus_uint32_t version;
        bool folder;
        const char* desktop;
        std::vector<D> order;
    } cases[] = {
        {0, true, "GNOME", {D::zenity, D::kdialog}},
        {0, false, "KDE", {D::zenity, D::kdialog}},
        {3, false, "GNOME", {D::portal, D::zenity, D::kdialog}},
        {3, false, "KDE", {D::portal, D::zenity, D::kdialog}},
        {4, true, "KDE", {D::portal, D::zenity, D::kdialog}},
        {5, true, nullptr, {D::portal, D::zenity, D::kdialog}},
        {3, true, "GNOME", {D::zenity, D::portal, D::kdialog}},
        {1, true, nullptr, {D::zenity, D::portal, D::kdialog}},
        {3, true, "", {D::zenity, D::portal, D::kdialog}},
        {3, true, "KDE", {D::kdialog, D::portal, D::zenity}},
        {3, true, "X-Generic:KDE", {D::kdialog, D::portal, D::zenity}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + (c.folder ? " folder " : " none ") +
                     (c.desktop ? c.desktop : "(unset)"));
        EXPECT_EQ(dialogorder(c.version, c.folder, c.desktop), c.order);
    }
}

TEST(DialogAddresses, APortalsFileAddressGivesItsLocalPath) {
    const struct {
        const char* uri;
        bool local;
        const char* path;
    } cases[] = {
        {"file:///games/gp/NAMES.NAM", true, "/games/gp/NAMES.NAM"},
        {"file://localhost/games/gp/n.nam", true, "/games/gp/n.nam"},
        {"file:///a%20b/%C3%A9t%c3%a9.nam", true, "/a b/\xc3\xa9t\xc3\xa9.nam"},
        {"file:///100%/x%2", true, "/100%/x%2"},
        {"file:///x%2G.nam", true, "/x%2G.nam"},
        {"file:///x%25", true, "/x%"},
        {"file:///a%00b", false, ""},
        {"file://otherhost/games/n.nam", false, ""},
        {"file://", false, ""},
        {"xfile:///games/n.nam", false, ""},
        {"https:///games/n.nam", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        std::string path;
        EXPECT_EQ(pathfromuri(c.uri, path), c.local);
        if (c.local) {
            EXPECT_EQ(path, c.path);
        }
    }
}

} // namespace
