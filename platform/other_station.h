#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Another station on the band while a callsign is sent (interference, or a caller of a
// pile-up): its sending keyed on the tone steps as the trainer's own callsigns are, made above
// the seam where the Morse is known and handed down to the band that sounds it. A value; the
// band adds its level, its fading and the receiver filter.
struct OtherStation {
  std::string callsign;        // the one it sends, or its whole text where it sends none ("QRL?")
  std::int16_t frequency = 0;  // its pitch, as a tone device is given one
  int offsetHz = 0;            // the same, from the pitch of the callsign sent
  double levelDb = 0;          // its key-down level against the sent callsign's
  double startSeconds = 0;     // its first tone, from the start of the pause before the sending
  std::vector<std::uint16_t> keying;  // tone, silence, tone, ...: the lengths in tone steps
};
