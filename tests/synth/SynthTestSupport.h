#pragma once
// Helpers for the synthesizer tests: MIDI records, note tables and a frequency measured from the signal.
#include "VstEvents.h"

#include <array>
#include <cmath>
#include <vector>

inline VstMidiEvent midiEvent(int status, int data1, int data2, int deltaFrames = 0)
{
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent) - 8;
    event.deltaFrames = deltaFrames;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    return event;
}

// Equal temperament with key 69 at a4 Hz.
inline std::array<double, 128> equalTemperament(double a4)
{
    std::array<double, 128> table{};
    for (int n = 0; n < 128; ++n)
        table[n] = a4 * std::exp2((n - 69) / 12.0);
    return table;
}

// The frequency of a periodic signal from its rising zero crossings (interpolated between samples).
inline double measureFrequency(const std::vector<float>& signal, double sampleRate)
{
    std::vector<double> crossings;
    for (size_t i = 1; i < signal.size(); ++i)
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
            crossings.push_back(static_cast<double>(i - 1) + signal[i - 1] / (signal[i - 1] - signal[i]));
    if (crossings.size() < 2)
        return 0.0;
    return static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front()) * sampleRate;
}
