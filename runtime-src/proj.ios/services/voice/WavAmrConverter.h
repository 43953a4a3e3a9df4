#pragma once

// Voice messages travel as AMR-NB at 12.2 kbit/s in the single-channel storage format ("#!AMR\n",
// then one frame per 20 ms); they are recorded and played as 8 kHz mono 16-bit WAV. Conversions
// write to a scratch name and rename, so a failed one never leaves a partial destination file.
// Both sides are outside input (a received message, a recorded file): sizes are bounded, and a
// file that is not what it claims fails the conversion.

#include <string>

namespace mirbolt {
namespace voice {

// Sample rate, bit depth and channels of the recorder that feeds the converter.
constexpr double kRecordSampleRate = 8000.0;
constexpr int kRecordBitDepth = 16;
constexpr int kRecordChannels = 1;

// A 16-bit mono 8 kHz WAV to AMR; a last partial frame is padded with silence. False, with the
// reason, on a file that is not such a WAV, is larger than ten minutes, or cannot be written.
bool wavToAmr(const std::string& wavPath, const std::string& amrPath, std::string* error = nullptr);

// An AMR file to WAV; `samples` (when given) is the number of decoded samples. False, with the
// reason, on a file without the AMR header, with a damaged or truncated frame, that would decode
// to more than ten minutes of sound, or that cannot be written.
bool amrToWav(const std::string& amrPath, const std::string& wavPath, long* samples = nullptr,
              std::string* error = nullptr);

}  // namespace voice
}  // namespace mirbolt
