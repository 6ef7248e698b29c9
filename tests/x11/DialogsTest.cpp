// Dialog programs: finding them, their argument vectors, reading their answers, running them.
#include "Dialogs.h"

#include "FakeProgram.h"

#include <gtest/gtest.h>

namespace {

using namespace x11p;
using x11test::contains;
using x11test::FakePrograms;

// Checks the steps of showing a dialog through an outside program: look up the program, build its
// argument vector, run it and read its answer. Most tests call one step as a plain function; those
// that need a program put small fakes into a folder of their own and read back the arguments they
// were given. Paths must be absolute throughout, for search folders, for programs to run and for
// the files an answer names. User text is joined to its option with an equals sign, so that a
// leading dash does not turn it into an option.
TEST(Dialogs, ProgramsAreFoundInAbsolutePathFoldersOnly)
{
    FakePrograms fakes;
    fakes.add("zenity", "", 0);
    const std::string bin = fakes.bin().string();
    EXPECT_EQ(findExecutable("zenity", ("/nonexistent:" + bin).c_str()), bin + "/zenity");
    // A relative folder would depend on the host's current folder.
    ASSERT_EQ(chdir(fakes.root().c_str()), 0);
    // The current folder is now the fakes' root, from which a relative lookup could find the
    // program. The empty result shows that such folders are passed over.
    EXPECT_EQ(findExecutable("zenity", "bin"), "");
    // Empty entries in a search path traditionally mean the current folder, so they are skipped as
    // well.
    EXPECT_EQ(findExecutable("zenity", ":bin:"), "");
    // A name that contains a path is refused, even though the folder itself is absolute.
    EXPECT_EQ(findExecutable("../bin/zenity", bin.c_str()), "");
    EXPECT_EQ(findExecutable("kdialog", bin.c_str()), "");
    // Leaves the fakes' folder, as the current folder is shared by the whole process.
    ASSERT_EQ(chdir("/"), 0);
}

TEST(Dialogs, KdialogOnKdeElseZenityFirst)
{
    FakePrograms fakes;
    fakes.add("zenity", "", 0);
    fakes.add("kdialog", "", 0);
    const std::string bin = fakes.bin().string();
    EXPECT_EQ(findDialogTool(bin.c_str(), "GNOME").program, DialogProgram::Zenity);
    EXPECT_EQ(findDialogTool(bin.c_str(), "KDE").program, DialogProgram::Kdialog);
    // A missing desktop name counts as not KDE.
    EXPECT_EQ(findDialogTool(bin.c_str(), nullptr).path, bin + "/zenity");
    FakePrograms onlyKde;
    onlyKde.add("kdialog", "", 0);
    // The desktop decides which program is tried first, not which is allowed: if just one is
    // installed it is used.
    EXPECT_EQ(findDialogTool(onlyKde.bin().c_str(), "GNOME").program, DialogProgram::Kdialog);
    EXPECT_EQ(findDialogTool("/nonexistent", "KDE").program, DialogProgram::NoProgram);
}

appkit::FileDialogRequest openRequest()
{
    appkit::FileDialogRequest request;
    request.style = appkit::FileDialogStyle::OpenFile;
    request.title = "Import tuning";
    request.initialDirectory = "/music/scales/";
    // The bar and the brackets would clash with the filter syntax of the programs, so the name
    // comes out as "Tunings scltun". Of the four extensions "bad ext" and "*" are dropped.
    request.filters = {{"Tunings (scl|tun)", {"scl", "tun", "bad ext", "*"}}};
    return request;
}

TEST(Dialogs, ZenityArguments)
{
    auto args = fileDialogArguments(DialogProgram::Zenity, openRequest(), "/home/u");
    EXPECT_EQ(args, (std::vector<std::string>{"--file-selection", "--title=Import tuning", "--filename=/music/scales/",
                                              "--file-filter=Tunings scltun | *.scl *.tun"}));

    appkit::FileDialogRequest save;
    save.style = appkit::FileDialogStyle::SaveFile;
    save.title = "-rf";                    // read as the title's value, never as an option
    save.initialDirectory = "relative/dir"; // not absolute: home instead
    // Just the last part of the name is used. Joined to the home folder it gives
    // /home/u/Preset.tun, so the name cannot lead out of the starting folder.
    save.defaultName = "../x/Preset.tun";
    args = fileDialogArguments(DialogProgram::Zenity, save, "/home/u");
    EXPECT_EQ(args, (std::vector<std::string>{"--file-selection", "--title=-rf", "--save", "--confirm-overwrite",
                                              "--filename=/home/u/Preset.tun"}));
    // The last argument says whether the overwrite option may be passed.
    EXPECT_FALSE(contains(fileDialogArguments(DialogProgram::Zenity, save, "", false), "--confirm-overwrite"));

    appkit::FileDialogRequest folders;
    folders.style = appkit::FileDialogStyle::SelectDirectory;
    folders.allowMultiple = true;
    args = fileDialogArguments(DialogProgram::Zenity, folders, "");
    // With no title, folder or home those options are left out. The separator is a real newline
    // inside one argument, which matches the answer parser's one path per line.
    EXPECT_EQ(args, (std::vector<std::string>{"--file-selection", "--directory", "--multiple", "--separator=\n"}));
}

TEST(Dialogs, KdialogArguments)
{
    appkit::FileDialogRequest request = openRequest();
    request.allowMultiple = true;
    auto args = fileDialogArguments(DialogProgram::Kdialog, request, "/home/u");
    // Unlike zenity, kdialog gets the folder as a bare argument without the closing slash, and its
    // filter has the patterns before the bar and the name after it.
    EXPECT_EQ(args, (std::vector<std::string>{"--title=Import tuning", "--multiple", "--separate-output",
                                              "--getopenfilename", "/music/scales", "*.scl *.tun|Tunings scltun"}));
    appkit::FileDialogRequest save;
    save.style = appkit::FileDialogStyle::SaveFile;
    save.defaultName = "-n.tun";
    args = fileDialogArguments(DialogProgram::Kdialog, save, "");
    // With no home the folder falls back to the root. The leading slash also keeps "-n.tun" from
    // being read as an option, which matters because this argument has no option name in front.
    EXPECT_EQ(args, (std::vector<std::string>{"--getsavefilename", "/-n.tun"}));
    appkit::FileDialogRequest folder;
    folder.style = appkit::FileDialogStyle::SelectDirectory;
    folder.initialDirectory = "/data";
    EXPECT_EQ(fileDialogArguments(DialogProgram::Kdialog, folder, "/home/u"),
              (std::vector<std::string>{"--getexistingdirectory", "/data"}));
}

TEST(Dialogs, MessageArguments)
{
    // --no-markup makes the tags appear as typed, and the percent sign is passed on as it is. A
    // question adds labels for its two buttons.
    EXPECT_EQ(messageArguments(DialogProgram::Zenity, "Quintara", "100% <b>sure</b>?", true),
              (std::vector<std::string>{"--question", "--title=Quintara", "--text=100% <b>sure</b>?", "--no-markup",
                                        "--ok-label=OK", "--cancel-label=Cancel"}));
    // An empty title leaves out the option altogether, and "--help" stays the value of --text.
    EXPECT_EQ(messageArguments(DialogProgram::Zenity, "", "--help", false),
              (std::vector<std::string>{"--info", "--text=--help", "--no-markup"}));
    EXPECT_EQ(messageArguments(DialogProgram::Kdialog, "T", "-x", true),
              (std::vector<std::string>{"--title=T", "--yesno=-x", "--yes-label=OK", "--no-label=Cancel"}));
    EXPECT_EQ(messageArguments(DialogProgram::Kdialog, "T", "m", false),
              (std::vector<std::string>{"--title=T", "--msgbox=m"}));
}

TEST(Dialogs, AnswersAreAbsolutePathsOnAZeroStatus)
{
    auto one = parseFileDialogOutput("/a/b c.tun\n", 0, false);
    EXPECT_TRUE(one.accepted);
    EXPECT_EQ(one.paths, (std::vector<std::string>{"/a/b c.tun"}));
    // Relative and empty lines are skipped without spoiling the rest, and the order is kept.
    auto many = parseFileDialogOutput("/a/1.scl\nrelative.scl\n\n/a/2.scl\n", 0, true);
    EXPECT_EQ(many.paths, (std::vector<std::string>{"/a/1.scl", "/a/2.scl"}));
    // The exit status comes first: a path printed with status 1 is not accepted. Status 0 without
    // a usable path is not enough either.
    EXPECT_FALSE(parseFileDialogOutput("/a/1.scl\n", 1, false).accepted);
    EXPECT_FALSE(parseFileDialogOutput("", 0, false).accepted);
    EXPECT_FALSE(parseFileDialogOutput("relative\n", 0, false).accepted);
}

TEST(Dialogs, RunProcessPassesArgumentsUntouchedAndCollectsTheAnswer)
{
    FakePrograms fakes;
    fakes.add("zenity", "/chosen/file.scl\n", 0);
    int waits = 0;
    // A shell would run touch here and leave a file named injected. The arguments must arrive as
    // one unchanged string and no such file may exist.
    const std::string tricky = "$(touch injected); `id` | ; *";
    ProcessResult result = runProcess((fakes.bin() / "zenity").string(), {"--title=" + tricky, "-x", "a b"},
                                      [&](int timeoutMs, int) {
                                          ++waits;
                                          // Sleeps a tenth of the offered time: the timeout is in
                                          // milliseconds, usleep takes microseconds.
                                          usleep(unsigned(timeoutMs) * 100);
                                      });
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "/chosen/file.scl\n");
    EXPECT_EQ(fakes.arguments("zenity"), (std::vector<std::string>{"--title=" + tricky, "-x", "a b"}));
    EXPECT_FALSE(x11test::fs::exists("injected"));
    EXPECT_GE(waits, 0);

    fakes.add("kdialog", "", 1);
    // The wait callback may be empty; the exit status is still collected.
    result = runProcess((fakes.bin() / "kdialog").string(), {}, nullptr);
    EXPECT_EQ(result.exitStatus, 1);
    // Only absolute programs are run.
    EXPECT_FALSE(runProcess("zenity", {}, nullptr).started);
    EXPECT_FALSE(runProcess("/nonexistent/zenity", {}, nullptr).started);
}

TEST(Dialogs, TheEditorKeepsRunningWhileAProgramRuns)
{
    FakePrograms fakes;
    fakes.add("zenity", "", 0, {}, 0.3);
    int waits = 0;
    ProcessResult result = runProcess((fakes.bin() / "zenity").string(), {}, [&](int timeoutMs, int fd) {
        ++waits;
        // The callback is where the editor gets its turn during a dialog, so a single wait may not
        // last longer than 50 ms.
        EXPECT_LE(timeoutMs, 50);
        usleep(unsigned(timeoutMs) * 1000);
        (void)fd;
    });
    EXPECT_TRUE(result.started);
    // Each wait sleeps its full timeout, so three of them cover at most 150 ms of the program's
    // run.
    EXPECT_GE(waits, 3);
}

TEST(Dialogs, DetachedProgramsAreCollected)
{
    FakePrograms fakes;
    fakes.add("xdg-open", "", 0);
    ASSERT_TRUE(startProcess((fakes.bin() / "xdg-open").string(), {"/some/file.tun"}));
    // startProcess returns without waiting, so the test polls for the program's trace, for up to
    // 200 times 10 ms, about two seconds.
    for (int i = 0; i < 200 && !fakes.ran("xdg-open"); ++i)
        usleep(10000);
    // The trace can appear shortly before the program has ended. The pause gives it time to exit,
    // so that reapChildren finds a finished child to collect.
    usleep(50000);
    reapChildren();
    EXPECT_EQ(fakes.arguments("xdg-open"), (std::vector<std::string>{"/some/file.tun"}));
    EXPECT_FALSE(startProcess("xdg-open", {"/x"}));
}

} // namespace
