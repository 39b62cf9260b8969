// The shipped demo kit of synthesized drums (examples/demo.drumkit), for the
// generator that writes it and the tests that play its samples.
#pragma once

#include "kit_builder.h"

#include <functional>

namespace kit_builder {

// 16-bit PCM at 44,100 Hz of a voice: a level from -1 to 1 at each time in
// seconds, clipped there.
bytes render(double seconds, const std::function<double(double)>& voice);

// A decaying tone of its own for each index, 97 Hz from the next, so a
// player sounding the wrong sample is plain to see: one tone's correlation
// with another stays near zero.
bytes tone(std::size_t index, double seconds = 0.2, double amplitude = 0.8);

// Five samples: kick, snare, "hihat closed", "tom.wav", "claps\clap".
kit demo_kit();

}  // namespace kit_builder
