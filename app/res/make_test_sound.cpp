// Writes the speaker-test sound: a soft chime (C major arpeggio, bell-like partials, gentle decay),
// PCM mono 16 kHz 16-bit, 122,421 samples (a 244,886-byte RIFF file). Run at build time.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 16000;
constexpr int kSamples = 122421;

void put32(std::FILE* f, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}
void put16(std::FILE* f, std::uint16_t v) {
  std::fputc(v & 0xFF, f);
  std::fputc(v >> 8, f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_test_sound OUTPUT.wav\n");
    return 2;
  }
  const double notes[] = {523.25, 659.25, 783.99, 1046.50};  // C5 E5 G5 C6
  std::vector<double> mix(kSamples, 0.0);
  for (int bar = 0; bar < 4; ++bar) {
    for (int n = 0; n < 4; ++n) {
      int start = (bar * 4 + n) * kRate * 45 / 100;
      for (int i = start; i < kSamples; ++i) {
        double t = static_cast<double>(i - start) / kRate;
        double envelope = std::exp(-3.0 * t) * std::min(1.0, t * 200.0);
        // The note has died away (not merely begun: the attack starts at zero).
        if (t > 0.01 && envelope < 1e-4) break;
        double f = notes[n];
        mix[i] += envelope * (std::sin(2 * M_PI * f * t) + 0.3 * std::sin(2 * M_PI * 2 * f * t) +
                              0.1 * std::sin(2 * M_PI * 3 * f * t));
      }
    }
  }
  double peak = 0;
  for (double v : mix) peak = std::max(peak, std::fabs(v));
  // A fade over the last half second so the sound never ends in a click.
  for (int i = 0; i < kRate / 2; ++i) mix[kSamples - 1 - i] *= static_cast<double>(i) / (kRate / 2);

  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  const std::uint32_t dataBytes = kSamples * 2;
  std::fwrite("RIFF", 1, 4, f);
  put32(f, 36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  put32(f, 16);
  put16(f, 1);  // PCM
  put16(f, 1);  // mono
  put32(f, kRate);
  put32(f, kRate * 2);
  put16(f, 2);
  put16(f, 16);
  std::fwrite("data", 1, 4, f);
  put32(f, dataBytes);
  for (double v : mix) put16(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(v / peak * 0.6 * 32767)));
  return std::fclose(f) == 0 ? 0 : 1;
}
