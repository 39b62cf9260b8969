/*
 * Synthesizes short drum sounds as little-endian 16-bit samples and collects them into a kit.
 * render() steps a voice through time, while tone() and demo_kit() supply the formulas. The snare,
 * hi-hat and clap draw from one noise source in turn, so reordering them or changing a length
 * alters the bytes of the later ones.
 */
#include "demo_kit.h"

#include "wav/little_endian.h"
#include "wav/pcm.h"

#include <cmath>
#include <cstdint>

namespace kit_builder {

namespace {

constexpr double rate_hz = zeverive::pcm::rate_hz;
constexpr double pi = 3.14159265358979323846;

// A small deterministic noise source, so the demo kit is the same bytes on
// every machine.
struct noise {
    std::uint32_t state = 22222;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits, scaled to run from -1 up to just below 1.
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

}  // namespace

bytes render(double seconds, const std::function<double(double)>& voice)
{
    const auto values = static_cast<std::size_t>(seconds * rate_hz);
    bytes out;
    out.reserve(values * 2);
    for (std::size_t i = 0; i < values; ++i) {
        double level = voice(static_cast<double>(i) / rate_hz);
        level = level > 1.0 ? 1.0 : (level < -1.0 ? -1.0 : level);
        // Full level becomes 30000 and -0.5 becomes -15000, so the clipped level always fits 16
        // bits.
        const auto value = static_cast<std::int16_t>(std::lround(level * 30000.0));
        zeverive::little_endian::append_u16(out, static_cast<std::uint16_t>(value));
    }
    return out;
}

bytes tone(std::size_t index, double seconds, double amplitude)
{
    // Index 0 sounds at 150 Hz, index 3 at 441 Hz.
    const double frequency_hz = 150.0 + 97.0 * static_cast<double>(index);
    return render(seconds, [frequency_hz, amplitude](double t) {
        return amplitude * std::sin(2 * 3.14159265358979323846 * frequency_hz * t) * std::exp(-t * 12);
    });
}

kit demo_kit()
{
    noise hiss;
    kit demo;
    demo.zero_run_bytes = 24;
    demo.entries.push_back({"kick", render(0.40, [](double t) {
        // The phase is the integral of a pitch of 45 + 90 * exp(-30t) Hz, so the drum drops from
        // 135 Hz towards 45 Hz without a jump.
        const double phase = 2 * pi * (45 * t + 90 * (1 - std::exp(-t * 30)) / 30);
        return std::sin(phase) * std::exp(-t * 9);
    })});
    demo.entries.push_back({"snare", render(0.30, [&hiss](double t) {
        return (0.45 * std::sin(2 * pi * 185 * t) + 0.6 * hiss.next()) * std::exp(-t * 16);
    })});
    double last = 0;
    demo.entries.push_back({"hihat closed", render(0.12, [&hiss, &last](double t) {
        const double white = hiss.next();
        const double high = white - last;  // a crude high-pass: hats are all top end
        last = white;
        return 0.5 * high * std::exp(-t * 40);
    })});
    demo.entries.push_back({"tom.wav", render(0.35, [](double t) {
        return std::sin(2 * pi * (110 * t + 40 * (1 - std::exp(-t * 8)) / 8)) * std::exp(-t * 8);
    })});
    demo.entries.push_back({"claps\\clap", render(0.25, [&hiss](double t) {
        // Bursts of 4 ms start at 0, 11, 22 and 33 ms; the last is cut at 35 ms, over the tail
        // that begins at 33 ms.
        const double bursts = std::fmod(t, 0.011) < 0.004 && t < 0.035 ? 1.0 : 0.0;
        return hiss.next() * (0.7 * bursts + 0.5 * std::exp(-t * 14) * (t >= 0.033));
    })});
    return demo;
}

}  // namespace kit_builder
