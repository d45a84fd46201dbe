/*
 * Carries out one conversion from arguments to exit status. The arguments become options, every
 * input is read into one CallsignCollector, and its list, weighted by a history if asked, is laid
 * out as records in a single string. Only then is the output touched, so a failure in an earlier
 * stage leaves an old file as it was. Each stage that fails writes its message and returns its own
 * status; lack of memory is caught around the whole run.
 */
#include "tools/mkped/mkped_run.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <new>
#include <string_view>

#include "files/callsign_file.h"
#include "tools/history/character_stats.h"
#include "tools/mkped/adif_log.h"
#include "tools/mkped/callsign_collector.h"
#include "tools/mkped/input_error.h"
#include "tools/mkped/input_stream.h"
#include "tools/mkped/mkped_files.h"
#include "tools/mkped/mkped_options.h"
#include "tools/mkped/ped_records.h"
#include "tools/mkped/plain_list.h"
#include "tools/mkped/weak_practice.h"

namespace {

constexpr std::string_view kProgram = "dovivod2-mkped";

// A rejected text as shown in a message: short, printable, quoted.
std::string shown(std::string_view text) {
  // Input may be any bytes, so whatever is not printable ASCII becomes "?" and cannot upset the
  // terminal. The cut is at 24 bytes, marked by dots before the closing quote.
  std::string result = "\"";
  for (char c : text.substr(0, 24)) result += (c >= ' ' && c <= '~') ? c : '?';
  return result + (text.size() > 24 ? "...\"" : "\"");
}

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

void reportRejections(const CallsignCollector& collector, std::ostream& messages) {
  for (const Rejection& rejection : collector.firstRejections()) {
    messages << kProgram << ": " << rejection.place.name << ":" << rejection.place.line
             << ": rejected " << shown(rejection.text) << "\n";
  }
  // The collector counts every rejection but holds the text of the first few only. With 7 rejected
  // and 5 held, the line says "... and 2 more rejected".
  const std::size_t unnamed = collector.rejectedCount() - collector.firstRejections().size();
  if (unnamed > 0) {
    messages << kProgram << ": ... and " << plural(unnamed, "more", "more") << " rejected\n";
  }
}

void reportWeakSet(const CharacterStats& stats, const std::string& weak, const WeightedSlots& slots,
                   std::ostream& messages) {
  if (weak.empty()) {
    // An empty weak set has two causes, and the user is told which: nothing was ever missed, or
    // the misses are spread too evenly for a character to stand out.
    if (stats.missRate() == 0) {
      messages << kProgram << ": no character was ever missed in the history; every callsign "
               << "once\n";
    } else {
      char average[16];
      // The rate is a fraction, so it is multiplied by 100; "100.0%" takes 7 of the 16 bytes with
      // its end mark.
      std::snprintf(average, sizeof average, "%.1f%%", stats.missRate() * 100);
      messages << kProgram << ": no character is surely missed more often than all of them "
               << "together (" << average << "); every callsign once\n";
    }
    return;
  }
  std::string listed;
  for (char c : weak) listed += (listed.empty() ? "" : " ") + std::string(1, c);
  char share[64];
  std::snprintf(share, sizeof share, "%.1f%% of the draws (%.1f%% without weights)",
                slots.weakShare() * 100, slots.weakShareWithoutWeights() * 100);
  messages << kProgram << ": weak characters, weakest first: " << listed
           << "; the callsigns holding them get " << share << "\n";
}

// Turns UsageError, InputError and OutputError into a message and a status where they arise.
// bad_alloc is left to runMkped, since it can come from nearly any step.
int convert(const std::vector<std::string>& args, MkpedStreams streams) {
  std::ostream& messages = streams.messages;
  MkpedOptions options;
  try {
    options = parseMkpedOptions(args);
  } catch (const UsageError& error) {
    messages << kProgram << ": " << error.what() << "\n"
             << "Try '" << kProgram << " --help' for more information.\n";
    return kMkpedExitUsage;
  }
  // Help and version are answered before the terminal check below, as they are text and meant for
  // a terminal. Help wins when both are asked for.
  if (options.help) {
    streams.text << mkpedHelpText();
    return kMkpedExitWritten;
  }
  if (options.version) {
    streams.text << kProgram << " " << DOVIVOD2_VERSION << "\n";
    return kMkpedExitWritten;
  }

  if (options.output.empty() && ::isatty(streams.standardOutput)) {
    messages << kProgram << ": will not write binary callsign records to a terminal; "
             << "give -o FILE or redirect standard output\n";
    return kMkpedExitUsage;
  }
  // Every file the run reads, the histories too, by what it is rather than by its name.
  std::vector<std::string> read = options.inputs;
  // A history is compared with the output as well, because writing over it would destroy the
  // user's practice record.
  for (const std::string* history : {&options.weakFrom, &options.missedFrom})
    if (!history->empty()) read.push_back(*history);
  for (const std::string& input : read) {
    if (options.output.empty()) break;
    // For "-" the open descriptor is compared, so a list redirected to standard input and also
    // named after -o is caught too. Standard output has no name to compare, which is why the loop
    // ends at once without -o.
    if (input == "-" ? sameFile(streams.standardInput, options.output)
                     : sameFile(input, options.output)) {
      messages << kProgram << ": the output " << options.output << " is also an input ("
               << (input == "-" ? "standard input" : input) << "); choose another name\n";
      return kMkpedExitUsage;
    }
  }

  // One collector serves all inputs, so a callsign repeated in a second file counts as a repeat.
  CallsignCollector collector(options.keepDuplicates);
  try {
    for (const std::string& input : options.inputs) {
      auto stream = openInput(input, streams.standardInput);
      // The kind is decided on the opened stream, and the same stream then goes to the reader, so
      // each input is opened once.
      if (looksLikeAdif(input, *stream)) {
        readAdifLog(*stream, collector);
      } else {
        readPlainList(*stream, collector);
      }
    }
    if (!options.missedFrom.empty()) {
      for (const std::string& callsign : missedCallsigns(options.missedFrom, messages))
        collector.add(callsign, {options.missedFrom, 0});
    }
  } catch (const InputError& error) {
    // What was rejected before the failure is still reported, as it may help to explain it.
    reportRejections(collector, messages);
    messages << kProgram << ": " << error.what() << "\n" << kProgram << ": nothing written\n";
    return kMkpedExitFailed;
  }

  reportRejections(collector, messages);
  collector.endAdding();
  const CallsignList& callsigns = collector.callsigns();
  if (callsigns.empty()) {
    messages << kProgram << ": no usable callsign found (a callsign is 1 to 12 characters "
             << "of \"/\", digits and letters); nothing written\n";
    return kMkpedExitFailed;
  }

  std::string records;
  if (!options.weakFrom.empty()) {
    CharacterStats stats;
    try {
      stats = historyCharacterStats(options.weakFrom, messages);
    } catch (const InputError& error) {
      messages << kProgram << ": " << error.what() << "\n" << kProgram << ": nothing written\n";
      return kMkpedExitFailed;
    }
    // The cast cannot meet a negative number: weakCount is 6 or a value that parsing found to be
    // at least 1.
    const std::string weak = stats.weakest(static_cast<std::size_t>(options.weakCount));
    WeightedSlots slots(callsigns, weak, options.weakWeight);
    // Rounds up to whole records: with 5 slots in a record, 11 slots give 15 / 5 = 3. The limit is
    // tested on this number before any record is made, so too large a weight costs no memory for
    // records.
    const std::uint64_t wanted = (slots.size() + kSlotsPerRecord - 1) / kSlotsPerRecord;
    if (wanted > static_cast<std::uint64_t>(CallsignFile::kDrawableRecords)) {
      messages << kProgram << ": --weight " << options.weakWeight << " would make " << wanted
               << " records, more than the " << CallsignFile::kDrawableRecords
               << " the trainer can draw from; choose a smaller weight. Nothing written\n";
      return kMkpedExitUsage;
    }
    reportWeakSet(stats, weak, slots, messages);
    const std::string advice = crowdingAdvice(callsigns, weak, options.weakWeight);
    if (!advice.empty()) messages << kProgram << ": " << advice << "\n";
    // std::ref lets pedRecords call this very object instead of a copy of it.
    records = pedRecords(slots.size(), std::ref(slots));
  } else {
    records = pedRecords(callsigns.size(), [&](std::size_t slot) { return callsigns[slot]; });
  }
  const std::string target = options.output.empty() ? "standard output" : options.output;
  try {
    if (options.output.empty()) {
      writeAll(streams.standardOutput, records, target);
    } else {
      replaceFile(options.output, records);
    }
  } catch (const OutputError& error) {
    messages << kProgram << ": " << error.what() << "\n";
    return kMkpedExitFailed;
  }

  // The first number is the length of the list before weighting, so with --weak-from the records
  // can hold many more slots than it suggests.
  messages << kProgram << ": " << plural(callsigns.size(), "callsign", "callsigns") << " in "
           << plural(records.size() / kRecordBytes, "record", "records") << " written to "
           << target;
  if (collector.duplicateCount() > 0) {
    messages << "; " << plural(collector.duplicateCount(), "repeat", "repeats") << " dropped";
  }
  if (collector.rejectedCount() > 0) {
    messages << "; " << collector.rejectedCount() << " rejected";
  }
  messages << "\n";
  return kMkpedExitWritten;
}

}  // namespace

int runMkped(const std::vector<std::string>& args, MkpedStreams streams) {
  try {
    return convert(args, streams);
  } catch (const std::bad_alloc&) {
    // The records are written only once they are all made, so nothing was written yet.
    streams.messages << kProgram << ": out of memory; nothing written\n";
    return kMkpedExitFailed;
  }
}
