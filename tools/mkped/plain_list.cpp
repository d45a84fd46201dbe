#include "tools/mkped/plain_list.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view firstWord(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && isBlank(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !isBlank(line[end])) ++end;
  return line.substr(start, end - start);
}

}  // namespace

void readPlainList(std::string_view text, std::string_view sourceName,
                   CallsignCollector& collector) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // Windows editors write it
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  SourcePlace place{std::string(sourceName), 0};
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++place.line;

    std::string_view word = firstWord(line);
    if (word.empty() || word.front() == '#') continue;
    collector.add(word, place);
  }
}
