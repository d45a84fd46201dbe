#include "files/settings_file.h"

#include <memory>
#include <optional>

#include "files/settings_items.h"
#include "platform/run_error.h"

namespace {

constexpr std::size_t kZoneWidth = 14;

// One line of items in 14-column zones. The column counts every character written on the
// line, across items, so a 13-character text with its blank ends on a zone boundary and is
// followed by a whole zone.
class SettingsLine {
 public:
  void item(const std::string& text) {
    append(text);
    append(" ");
  }
  void zoneBlanks() { append(std::string(kZoneWidth - column_ % kZoneWidth, ' ')); }
  void lineEnd() {
    bytes_ += "\r\n";
    column_ = 0;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  void append(const std::string& text) {
    bytes_ += text;
    column_ += text.size();
  }
  std::string bytes_;
  std::size_t column_ = 0;
};

float better(float exerciseValue, float storedBest) {
  return exerciseValue > storedBest ? exerciseValue : storedBest;
}

}  // namespace

std::string SettingsFile::fileName(std::string_view maxErrorsText) {
  return "zovuvad" + std::string(maxErrorsText) + ".cfg";
}

std::string SettingsFile::path() const {
  if (maxErrorsText_.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
    throw RunError(64);
  }
  return fileName(maxErrorsText_);
}

Settings SettingsFile::load() {
  auto file = files_.open(path(), OpenMode::Read);
  SettingsItemReader items(*file);
  Settings settings;
  settings.tone = toneFromItem(items.next());
  settings.dotTicks = singleFromItem(items.next());
  settings.bestEvaluation = singleFromItem(items.next());
  settings.bestSpeed = singleFromItem(items.next());
  settings.bestScore = singleFromItem(items.next());
  file->close();
  return settings;
}

void SettingsFile::createInitial(const Settings& settings) {
  SettingsLine line;
  line.item(plainNumberText(settings.tone));
  for (float value :
       {settings.dotTicks, settings.bestEvaluation, settings.bestSpeed, settings.bestScore}) {
    line.zoneBlanks();
    line.item(plainNumberText(value));
  }
  line.lineEnd();
  replaceWith(line.bytes());
}

void SettingsFile::save(const Settings& settings, const SessionResults& results) {
  float bests[] = {better(results.evaluation, settings.bestEvaluation),
                   better(results.maxSpeed, settings.bestSpeed),
                   better(results.totalScore, settings.bestScore)};
  // Another trainer on the same file may have saved better bests since this one read it.
  const std::unique_ptr<FileLock> held = files_.lock(path());
  std::optional<Settings> now;
  try {
    now = load();
  } catch (const RunError& error) {
    if (error.number() != 53) throw;  // no longer readable: left as it is
  }
  if (now) {
    bests[0] = better(now->bestEvaluation, bests[0]);
    bests[1] = better(now->bestSpeed, bests[1]);
    bests[2] = better(now->bestScore, bests[2]);
  }
  SettingsLine line;
  line.item(plainNumberText(settings.tone));
  line.zoneBlanks();
  for (float value : {settings.dotTicks, bests[0], bests[1], bests[2]}) {
    line.item(plainNumberText(value));
    line.zoneBlanks();
  }
  replaceWith(line.bytes());
}

void SettingsFile::replaceWith(const std::string& content) { files_.replace(path(), content); }
