// The trainer binary in a real terminal: introduction, Enter, usage text, exit status.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "files/history_format.h"
#include "testing/built_locales.h"
#include "testing/scratch_folder.h"
#include "testing/tmux_session.h"

namespace {

namespace fs = std::filesystem;

// Written by the shell after the program has ended.
constexpr const char* kEnded = "--- ended";

// A fresh directory for the run (the trainer writes its settings in the current one).
struct RunDirectory {
  ScratchFolder scratch{"terminal"};
  std::string path = scratch.folder().string();
};

// The exit status the command line wrote to `file`, once it is there.
std::optional<int> waitForStatus(const fs::path& file, double seconds = 10) {
  std::optional<int> status;
  TmuxSession::waitUntil(
      [&] {
        std::ifstream in(file);
        int value;
        if (in >> value) status = value;
        return status.has_value();
      },
      seconds);
  return status;
}

TEST(TrainerInTerminal, IntroductionThenEnterShowsTheUsageAndEndsWithStatus2) {
  if (!fs::exists(DOVIVOD2_BINARY)) GTEST_SKIP() << "no trainer binary built";
  RunDirectory run;
  ASSERT_FALSE(run.path.empty());
  TmuxSession tmux("cd " + shellQuoted(run.path) + " && " + shellQuoted(DOVIVOD2_BINARY) +
                   "; echo $? > status; echo " + kEnded + "; exec sleep 600");

  ASSERT_TRUE(
      tmux.waitForLine("Programma per trasmettere nominativi casuali tratti da PED versione 4,"))
      << tmux.screen();
  EXPECT_TRUE(
      tmux.showsLine("con adattamento automatico della velocità secondo gli errori inferiori"))
      << tmux.screen();
  EXPECT_TRUE(tmux.showsLine("a quanto scelto e con variazione del suono."));
  EXPECT_TRUE(tmux.showsLine("Press enter to start"));
  EXPECT_EQ(tmux.paneFormat("#{alternate_on}"), "1");  // drawn on the terminal's own screen

  // Keys other than Enter are swallowed; the introduction stays.
  tmux.sendKey("x");
  tmux.sendKey("Escape");
  tmux.sendKey("Enter");

  // Once the marker shows, tmux has read all that the program wrote.
  ASSERT_TRUE(tmux.waitForLine(kEnded)) << tmux.screen();
  auto status = waitForStatus(fs::path(run.path) / "status");
  ASSERT_TRUE(status.has_value()) << tmux.screen();
  EXPECT_EQ(*status, 2);

  // The usage text stays readable after the program has given the terminal back.
  const char* usage[] = {
      "Devi  caricare  un  file  qualsiasi  tratto  da  PED",
      "versioni 4  e devi indicare il numero max di  errori",
      "affinchè non diminuisca automaticamente la velocità,",
      "separando  i  due  dati  con  una  virgola. Esempio:",
      "DOVIVOD2 C:\\PED.CW\\CQWPX.PED,3",
      "Quando il numero di errori è 0 si ottiene un punteggio",
      "che tiene conto della velocità e della precisione.",
  };
  std::string screen = tmux.screen();
  for (const char* line : usage) EXPECT_TRUE(tmux.showsLine(line)) << line << "\n" << screen;
  EXPECT_EQ(screen.find("Programma per trasmettere"), std::string::npos) << screen;
  EXPECT_EQ(tmux.paneFormat("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.paneFormat("#{cursor_flag}"), "1");
}

// The trainer on a callsign file of one callsign, without sound unless `options` say
// otherwise, in a run directory of its own (open to every user); `prefix` comes before the
// program (variables, setpriv). The shell records the exit status and the terminal's modes
// after it ends.
struct TrainerRun {
  explicit TrainerRun(const std::string& prefix = "", const std::string& options = "--no-sound")
      : tmux(prepared(run.path) + "cd " + shellQuoted(run.path) + " && " + prefix + " " +
             shellQuoted(DOVIVOD2_BINARY) + " " + options +
             " Calls.ped,3; echo $? > status; stty -a > stty; echo " + kEnded +
             "; exec sleep 600") {}
  static std::string prepared(const std::string& directory) {
    std::ofstream(directory + "/Calls.ped", std::ios::binary)
        << "TEST            TEST            TEST            TEST            TEST            ";
    ::chmod(directory.c_str(), 0777);
    return "";
  }
  std::string file(const char* name) {
    std::ifstream in(run.path + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The trainer's process id: the pane's shell runs it as its only child.
  std::string pid() {
    std::string shell = tmux.paneFormat("#{pane_pid}");
    std::string child = commandOutput("pgrep -P " + shell + " -x dovivod2");
    while (!child.empty() && child.back() == '\n') child.pop_back();
    return child;
  }
  RunDirectory run;
  TmuxSession tmux;
};

constexpr const char* kSpeedQuestion =
    "INSERISCI LA VELOCITA' ALLA QUALE VUOI INIZIARE L'ESERCIZIO:";
constexpr const char* kBetweenCallsigns =
    "Press enter to repeat, n-enter to stop, frecce per cambiare velocità e suono";

enum class Stage { SpeedQuestion, MorsePlaying, Answer, BetweenCallsigns };

// Drives a first run of the trainer up to `stage`.
void driveTo(TrainerRun& trainer, Stage stage) {
  auto& tmux = trainer.tmux;
  ASSERT_TRUE(tmux.waitForText("Press enter to start")) << tmux.screen();
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForLine(kSpeedQuestion)) << tmux.screen();
  if (stage == Stage::SpeedQuestion) return;
  tmux.tmux("send-keys -t =t: 1 0 9 . 2 Enter");
  ASSERT_TRUE(tmux.waitForText("Velocita= 109 CPM")) << tmux.screen();
  tmux.sendKey("Enter");
  // The pause of about a second, then TEST at a dot of one tick (about 1.4 s).
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  if (stage == Stage::MorsePlaying) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  if (stage == Stage::Answer) return;
  tmux.tmux("send-keys -t =t: t e s t Enter");
  ASSERT_TRUE(tmux.waitForText(kBetweenCallsigns)) << tmux.screen();
}

// In locales that write a decimal comma the numbers keep their one form, on the screen and
// read from the settings file: only the character type comes from the user's locale.
TEST(TrainerInTerminal, NumbersKeepTheirFormInDecimalCommaLocales) {
  if (!fs::exists(DOVIVOD2_BINARY)) GTEST_SKIP() << "no trainer binary built";
  BuiltLocales locales({"it_IT", "de_DE", "tr_TR"});
  if (!locales.missing().empty()) GTEST_SKIP() << "cannot build " << locales.missing();
  for (const char* locale : {"it_IT.UTF-8", "de_DE.UTF-8", "tr_TR.UTF-8"}) {
    TrainerRun trainer("LOCPATH=" + shellQuoted(locales.folder()) + " LANG=" + locale);
    // Read at the first Enter: no saved speed, best evaluation, speed and score.
    std::ofstream(trainer.run.path + "/zovuvad3.cfg", std::ios::binary)
        << " 800          0             -12.5         218.4         1234          \r\n";
    driveTo(trainer, Stage::SpeedQuestion);
    if (HasFatalFailure()) return;
    trainer.tmux.tmux("send-keys -t =t: 3 0 0 Enter");
    EXPECT_TRUE(trainer.tmux.waitForLine("  Velocita= 300 CPM")) << locale << "\n"
                                                                 << trainer.tmux.screen();
    EXPECT_TRUE(
        trainer.tmux.showsLine("  Suono= 800 Migliore val.=   -12.50 Migliore vel.= 218 CPM"))
        << locale << "\n"
        << trainer.tmux.screen();
  }
}

// A signal at each stage of an exercise gives the terminal back, prints the last screen and
// ends with 128 + N; nothing is saved.
TEST(TrainerInTerminal, SignalsAtEveryStageGiveTheTerminalBack) {
  if (!fs::exists(DOVIVOD2_BINARY)) GTEST_SKIP() << "no trainer binary built";
  const struct {
    Stage stage;
    int signal;
    const char* shownText;  // on the last screen
  } cases[] = {
      {Stage::SpeedQuestion, SIGUSR1, kSpeedQuestion},
      {Stage::MorsePlaying, SIGALRM, "  Velocita= 109 CPM"},
      {Stage::Answer, SIGTERM, "  Velocita= 109 CPM"},
      {Stage::BetweenCallsigns, SIGHUP, kBetweenCallsigns},
  };
  for (const auto& c : cases) {
    const std::string name = strsignal(c.signal);
    TrainerRun trainer;
    driveTo(trainer, c.stage);
    if (HasFatalFailure()) return;
    const std::string pid = trainer.pid();
    ASSERT_FALSE(pid.empty()) << name;
    const std::string settingsBefore = trainer.file("zovuvad3.cfg");
    EXPECT_EQ(trainer.tmux.paneFormat("#{alternate_on}"), "1") << name;
    ASSERT_EQ(::kill(std::stoi(pid), c.signal), 0) << name;
    ASSERT_TRUE(trainer.tmux.waitForLine(kEnded)) << name << "\n" << trainer.tmux.screen();
    auto status = waitForStatus(fs::path(trainer.run.path) / "status");
    ASSERT_TRUE(status.has_value()) << name;
    EXPECT_EQ(*status, 128 + c.signal) << name;
    EXPECT_EQ(trainer.tmux.paneFormat("#{alternate_on} #{cursor_flag}"), "0 1") << name;
    std::string modes = " " + trainer.file("stty");
    for (char& ch : modes) ch = ch == '\n' ? ' ' : ch;
    for (const char* mode : {" icanon", " echo ", " isig", " icrnl", " opost"})
      EXPECT_NE(modes.find(mode), std::string::npos) << name << ": " << mode;
    EXPECT_NE(trainer.tmux.screen().find(c.shownText), std::string::npos) << name << "\n"
                                                                          << trainer.tmux.screen();
    EXPECT_EQ(trainer.file("zovuvad3.cfg"), settingsBefore) << name;
  }
}

// SIGPIPE (a sound output into a pipe whose reader has gone) and SIGXFSZ (a write beyond
// the file size limit) do not end the trainer: the failing write is reported where it is made.
TEST(TrainerInTerminal, BrokenPipeAndFileSizeSignalsAreIgnored) {
  if (!fs::exists(DOVIVOD2_BINARY)) GTEST_SKIP() << "no trainer binary built";
  TrainerRun trainer;
  driveTo(trainer, Stage::SpeedQuestion);
  if (HasFatalFailure()) return;
  const std::string pid = trainer.pid();
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(::kill(std::stoi(pid), SIGPIPE), 0);
  ASSERT_EQ(::kill(std::stoi(pid), SIGXFSZ), 0);
  trainer.tmux.tmux("send-keys -t =t: 1 0 9 . 2 Enter");
  EXPECT_TRUE(trainer.tmux.waitForText("Velocita= 109 CPM")) << trainer.tmux.screen();
  EXPECT_FALSE(trainer.tmux.showsLine(kEnded));
  ASSERT_EQ(::kill(std::stoi(pid), SIGTERM), 0);
  ASSERT_TRUE(trainer.tmux.waitForLine(kEnded)) << trainer.tmux.screen();
  EXPECT_EQ(waitForStatus(fs::path(trainer.run.path) / "status"), 128 + SIGTERM);
}

// A FIFO, a device and a folder as the callsign file or as the settings file: refused with
// error 75 and a line that says why, within a second, never a hang or an endless read.
TEST(TrainerInTerminal, SpecialFilesAreRefusedAtOnce) {
  if (!fs::exists(DOVIVOD2_BINARY)) GTEST_SKIP() << "no trainer binary built";
  const struct {
    const char* kind;
    const char* name;  // of the special file in the run directory
    const char* argument;
  } cases[] = {
      {"fifo", "special", "special,3"},        {"zero", "special", "special,3"},
      {"folder", "special", "special,3"},      {"fifo", "zovuvad3.cfg", "Calls.ped,3"},
      {"zero", "zovuvad3.cfg", "Calls.ped,3"}, {"folder", "zovuvad3.cfg", "Calls.ped,3"},
  };
  for (const auto& c : cases) {
    RunDirectory run;
    const std::string where = c.kind + std::string(" as ") + c.name;
    std::ofstream(run.path + "/Calls.ped", std::ios::binary) << std::string(80, 'A');
    const std::string special = run.path + "/" + c.name;
    const std::string kind = c.kind;
    const bool made = kind == "fifo"   ? ::mkfifo(special.c_str(), 0666) == 0
                      : kind == "zero" ? ::symlink("/dev/zero", special.c_str()) == 0
                                       : fs::create_directory(special);
    ASSERT_TRUE(made) << where;
    TmuxSession tmux("cd " + shellQuoted(run.path) + " && " + shellQuoted(DOVIVOD2_BINARY) +
                     " --no-sound " + c.argument + "; echo $? > status; echo " + kEnded +
                     "; exec sleep 600");
    ASSERT_TRUE(tmux.waitForText("Press enter to start")) << where << "\n" << tmux.screen();
    tmux.sendKey("Enter");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(tmux.waitForLine(kEnded, 5)) << where << "\n" << tmux.screen();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << where;
    EXPECT_TRUE(tmux.showsLine("Errore n. 75")) << where << "\n" << tmux.screen();
    EXPECT_TRUE(tmux.showsLine(std::string(c.name) +
                               ": non è un file normale (cartella, FIFO o dispositivo)"))
        << where << "\n"
        << tmux.screen();
    EXPECT_EQ(waitForStatus(fs::path(run.path) / "status"), 1) << where;
  }
}

// The insert-mode cursor (Ins in a line input) stays visible whatever the terminal's way of
// showing a "very visible" cursor; the shape changes as before.
TEST(TrainerInTerminal, InsertModeCursorIsVisibleInEveryTerminal) {
  if (!fs::exists(DOVIVOD2_BINARY)) GTEST_SKIP() << "no trainer binary built";
  for (const char* term : {"xterm-256color", "tmux-256color", "screen"}) {
    TrainerRun trainer(std::string("TERM=") + term);
    driveTo(trainer, Stage::SpeedQuestion);
    if (HasFatalFailure()) return;
    auto& tmux = trainer.tmux;
    tmux.sendKey("1");
    ASSERT_TRUE(tmux.waitForLine("  1")) << term << "\n" << tmux.screen();
    EXPECT_EQ(tmux.paneFormat("#{cursor_flag}"), "1") << term << ", overwrite mode";
    tmux.sendKey("Left");
    tmux.sendKey("IC");
    tmux.sendKey("0");  // inserted before the 1: the key was taken in insert mode
    ASSERT_TRUE(tmux.waitForLine("  01")) << term << "\n" << tmux.screen();
    EXPECT_EQ(tmux.paneFormat("#{cursor_flag}"), "1") << term << ", insert mode";
    tmux.sendKey("Left");  // back to overwrite mode
    tmux.sendKey("7");
    ASSERT_TRUE(tmux.waitForLine("  71")) << term << "\n" << tmux.screen();
    EXPECT_EQ(tmux.paneFormat("#{cursor_flag}"), "1") << term << ", overwrite mode again";
  }
}

// A terminal that cannot place the cursor would pile every row onto one line: refused at
// start, with the kind of terminal that is needed.
TEST(TrainerInTerminal, RefusesATerminalThatCannotPlaceTheCursor) {
  if (!fs::exists(DOVIVOD2_BINARY)) GTEST_SKIP() << "no trainer binary built";
  RunDirectory run;
  TmuxSession tmux("cd " + shellQuoted(run.path) + " && TERM=dumb " + shellQuoted(DOVIVOD2_BINARY) +
                   " --no-sound Calls.ped,3; echo $? > status; echo " + kEnded +
                   "; exec sleep 600");
  ASSERT_TRUE(tmux.waitForLine(kEnded)) << tmux.screen();
  EXPECT_NE(tmux.screen().find("cannot place the cursor"), std::string::npos) << tmux.screen();
  EXPECT_NE(tmux.screen().find("xterm"), std::string::npos) << tmux.screen();
  EXPECT_EQ(waitForStatus(fs::path(run.path) / "status"), 1);
  EXPECT_FALSE(fs::exists(fs::path(run.path) / "zovuvad3.cfg"));
}

// The sound output into a pipe whose reader goes away (ALSA's file plugin): the write fails
// with EPIPE instead of SIGPIPE ending the trainer, and the exercise goes on.
TEST(TrainerInTerminal, ABrokenSoundPipeDoesNotEndTheExercise) {
  if (!fs::exists(DOVIVOD2_BINARY)) GTEST_SKIP() << "no trainer binary built";
  RunDirectory home;
  std::ofstream(home.path + "/.asoundrc") << "pcm.brokenpipe {\n"
                                             "  type file\n"
                                             "  slave.pcm \"null\"\n"
                                             "  file \"|head -c 1000 >/dev/null\"\n"
                                             "  format \"raw\"\n"
                                             "}\n";
  // ALSA's configuration asks PulseAudio whether it runs: libpulse keeps its runtime folder
  // in the run's home, not as a /tmp/pulse-* folder left behind.
  TrainerRun trainer(
      "HOME=" + shellQuoted(home.path) + " XDG_RUNTIME_DIR=" + shellQuoted(home.path),
      "--device brokenpipe");
  driveTo(trainer, Stage::BetweenCallsigns);
  if (HasFatalFailure()) return;
  EXPECT_NE(trainer.tmux.screen().find("Tentativi=  1"), std::string::npos)
      << trainer.tmux.screen();
  trainer.tmux.sendKey("n");
  ASSERT_TRUE(trainer.tmux.waitForLine(kEnded)) << trainer.tmux.screen();
  EXPECT_EQ(waitForStatus(fs::path(trainer.run.path) / "status"), 0);
}

// Stopping with a settings file the user may not write (root ignores modes, so the trainer
// runs as nobody): error 75 with the file and the reason under it, the file kept as it was.
TEST(TrainerInTerminal, AReadOnlySettingsFileIsRefusedAndKept) {
  if (!fs::exists(DOVIVOD2_BINARY)) GTEST_SKIP() << "no trainer binary built";
  const std::string asNobody =
      ::geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups" : "";
  if (::geteuid() == 0 && std::system("setpriv --reuid=nobody --regid=nogroup --clear-groups "
                                      "true 2>/dev/null") != 0)
    GTEST_SKIP() << "cannot run the trainer as the unprivileged user nobody";
  TrainerRun trainer(asNobody);
  driveTo(trainer, Stage::BetweenCallsigns);
  if (HasFatalFailure()) return;
  const std::string settings = trainer.run.path + "/zovuvad3.cfg";
  const std::string before = trainer.file("zovuvad3.cfg");
  ASSERT_EQ(before.size(), 61u);
  ASSERT_EQ(::chmod(settings.c_str(), 0444), 0);
  trainer.tmux.sendKey("n");
  ASSERT_TRUE(trainer.tmux.waitForLine(kEnded)) << trainer.tmux.screen();
  EXPECT_TRUE(trainer.tmux.showsLine("Errore n. 75")) << trainer.tmux.screen();
  EXPECT_TRUE(trainer.tmux.showsLine("zovuvad3.cfg: accesso negato")) << trainer.tmux.screen();
  EXPECT_EQ(trainer.file("zovuvad3.cfg"), before);
  struct stat info {};
  ASSERT_EQ(::stat(settings.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);
  EXPECT_EQ(waitForStatus(fs::path(trainer.run.path) / "status"), 1);
}

// A file size limit of 0 (`ulimit -f 0`) at the first run: creating the settings file fails
// as a write (the fatal report of a full disk) instead of SIGXFSZ leaving the terminal raw;
// no temporary file stays behind.
TEST(TrainerInTerminal, AFileSizeLimitAtTheFirstRunIsAFailingWrite) {
  if (!fs::exists(DOVIVOD2_BINARY)) GTEST_SKIP() << "no trainer binary built";
  TrainerRun trainer("sh -c 'ulimit -f 0 && exec \"$0\" \"$@\"'");
  auto& tmux = trainer.tmux;
  ASSERT_TRUE(tmux.waitForText("Press enter to start")) << tmux.screen();
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText("Premere un tasto per tornare al sistema")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("Disco pieno nel riga 0 del modulo DOVIVOD2 all'indirizzo"),
            std::string::npos)
      << tmux.screen();
  // After the short pause that drops keys typed ahead.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  tmux.sendKey("x");
  ASSERT_TRUE(tmux.waitForLine(kEnded)) << tmux.screen();
  EXPECT_EQ(waitForStatus(fs::path(trainer.run.path) / "status"), 1);
  EXPECT_EQ(tmux.paneFormat("#{alternate_on} #{cursor_flag}"), "0 1");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(trainer.run.path))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Calls.ped", "status", "stty"}));
}

// The ways of training in the real terminal: a key typed while TEST sounds is thrown away,
// a typed "-" is marked as "/", the hint shows the wrong character, and the history names
// the modes.
TEST(TrainerInTerminal, HeadCopyDashIsSlashAndTheHint) {
  if (!fs::exists(DOVIVOD2_BINARY)) GTEST_SKIP() << "no trainer binary built";
  TrainerRun trainer("", "--no-sound --head-copy --dash-is-slash --hint --history-file h.tsv");
  auto& tmux = trainer.tmux;
  driveTo(trainer, Stage::MorsePlaying);
  tmux.sendKey("t");
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  tmux.tmux("send-keys -t =t: t - s t Enter");
  ASSERT_TRUE(tmux.waitForText("E .  scritto / -..-.")) << tmux.screen();
  EXPECT_TRUE(tmux.showsLine("              T/ST                     Errori= 1")) << tmux.screen();
  // One error is within 3: TEST again; its answer field opens (blank) once it has sounded.
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return tmux.lines().at(10).empty(); }, 10))
      << tmux.screen();
  tmux.tmux("send-keys -t =t: t e s t Enter");
  ASSERT_TRUE(tmux.waitForText(kBetweenCallsigns)) << tmux.screen();
  tmux.sendKey("n");
  ASSERT_TRUE(tmux.waitForLine(kEnded)) << tmux.screen();
  EXPECT_EQ(waitForStatus(fs::path(trainer.run.path) / "status"), 0);

  std::istringstream history(trainer.file("h.tsv"));
  const std::vector<HistoryRow> rows =
      readHistory(history, [](const std::string& w) { ADD_FAILURE() << w; });
  ASSERT_EQ(rows.size(), 2u) << trainer.file("h.tsv");
  EXPECT_EQ(rows[0].typed, "T/ST");
  for (const HistoryRow& row : rows) {
    EXPECT_EQ(row.opts, "no-sound,head-copy,dash-is-slash");
    ASSERT_TRUE(row.firstMs.has_value());
    EXPECT_GE(*row.firstMs, 0);
  }
}

// DOVIVOD2_LANG=en in the environment: the whole exercise in English, every field where the
// Italian screen has it; an error-free copy of TEST and the stop.
TEST(TrainerInTerminal, EnglishFromTheEnvironment) {
  if (!fs::exists(DOVIVOD2_BINARY)) GTEST_SKIP() << "no trainer binary built";
  TrainerRun trainer("DOVIVOD2_LANG=en");
  auto& tmux = trainer.tmux;
  ASSERT_TRUE(tmux.waitForText("Press enter to start")) << tmux.screen();
  EXPECT_TRUE(tmux.showsLine("A program that sends random callsigns taken from PED version 4,"))
      << tmux.screen();
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForLine("TYPE THE SPEED (CPM) TO START THE EXERCISE AT:")) << tmux.screen();
  tmux.tmux("send-keys -t =t: 1 0 9 . 2 Enter");
  ASSERT_TRUE(tmux.waitForLine("     Speed= 109 CPM")) << tmux.screen();
  EXPECT_TRUE(tmux.showsLine("  Pitch= 800   Best rating=  -999.00    Best speed=   0 CPM"))
      << tmux.screen();
  tmux.sendKey("Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(3600));
  tmux.tmux("send-keys -t =t: t e s t Enter");
  ASSERT_TRUE(
      tmux.waitForText(" Press enter to repeat, n-enter to stop, arrows to change speed and pitch"))
      << tmux.screen();
  EXPECT_TRUE(tmux.showsLine("              TEST                     Errors= 0")) << tmux.screen();
  EXPECT_TRUE(tmux.showsLine(
      "                    Attempts=  1       Errors=  0            Rating=   100.00"))
      << tmux.screen();
  tmux.sendKey("n");
  ASSERT_TRUE(tmux.waitForLine(kEnded)) << tmux.screen();
  EXPECT_EQ(waitForStatus(fs::path(trainer.run.path) / "status"), 0);
}

}  // namespace
