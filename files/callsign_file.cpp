#include "files/callsign_file.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string>

#include "platform/run_error.h"
#include "text/upper_ascii.h"

namespace {

constexpr std::uint64_t kUnitScale = 1u << 24;

// floor(u x count) for u = s / 2^24, without rounding for any count: u comes from the 24-bit
// generator, so u x 2^24 is the integer s, and (s x count) / 2^24 is split so that no
// product leaves 64 bits.
std::int64_t scaledDraw(float u, std::int64_t count) {
  if (count <= 0) return 0;
  const auto s = static_cast<std::uint64_t>(u * static_cast<float>(kUnitScale));
  const auto n = static_cast<std::uint64_t>(count);
  const std::uint64_t high = n >> 24;
  const std::uint64_t low = n & (kUnitScale - 1);
  return static_cast<std::int64_t>(s * high + ((s * low) >> 24));
}

// Said under error 62 when the file is shorter than one record: most often a plain list of
// callsigns, given as it is.
constexpr char kNoWholeRecord[] =
    "Il file dei nominativi non contiene nessun record completo di 80 byte";
constexpr char kMakeOneWithMkped[] =
    "dovivod2-mkped lo crea da un elenco di nominativi o da un log ADIF";

}  // namespace

void CallsignFile::open(const std::string& callsignPath) {
  close();
  if (callsignPath.empty()) throw RunError(52);
  auto file = files_.open(callsignPath, OpenMode::Read);
  const std::uint64_t records = file->length() / kRecordBytes;
  if (records == 0) {
    throw RunError(62, std::string(kNoWholeRecord) + "\n" + kMakeOneWithMkped,
                   ErrorReason::kNoWholeRecord);
  }
  recordCount_ = static_cast<std::int64_t>(
      std::min<std::uint64_t>(records, std::numeric_limits<std::int64_t>::max()));
  file_ = std::move(file);
}

void CallsignFile::readRecord(std::int64_t n) {
  constexpr auto kLastRecord =
      std::numeric_limits<std::int64_t>::max() / static_cast<std::int64_t>(kRecordBytes);
  if (n < 1 || n > kLastRecord) throw RunError(63);
  if (!file_) throw RunError(52);
  const auto position = static_cast<std::uint64_t>(n - 1) * kRecordBytes;
  const std::size_t got = file_->readAt(position, std::span(record_));
  std::fill(record_.begin() + static_cast<std::ptrdiff_t>(got), record_.end(), 0);
}

std::string CallsignFile::slotText(int k) const {
  const auto* start = record_.data() + static_cast<std::size_t>(k - 1) * kSlotStride;
  std::string text(reinterpret_cast<const char*>(start), kCallsignBytes);
  text.erase(text.find_last_not_of(' ') + 1);  // npos + 1 == 0: all blanks leave nothing
  return text;
}

bool CallsignFile::isSendable(std::string_view callsign) {
  return !callsign.empty() &&
         std::all_of(callsign.begin(), callsign.end(), [](char c) { return c >= '/' && c <= 'Z'; });
}

std::string CallsignFile::drawCallsign() {
  return drawCallsign([this] { return random_.nextUnit(); });
}

std::string CallsignFile::drawCallsign(const std::function<float()>& nextUnit) {
  for (int draw = 0; draw < kMaxDraws; ++draw) {
    readRecord(scaledDraw(nextUnit(), recordCount_) + 1);
    const int k = static_cast<int>(scaledDraw(nextUnit(), kSlots)) + 1;
    const std::string callsign = toUpperAscii(slotText(k));
    if (isSendable(callsign)) return callsign;
  }
  throw RunError(5, "Nessun nominativo trasmissibile nel file dopo 1000 estrazioni",
                 ErrorReason::kNothingToSend);
}

void CallsignFile::close() {
  if (!file_) return;
  auto file = std::move(file_);
  recordCount_ = 0;
  file->close();
}
