#pragma once
// Writing a scale as the tuning files it is read from: a Scala scale ".scl", a Scala keyboard map
// ".kbm", and an AnaMark ".tun" through a functional-tuning data set. Numbers are written the same
// whatever the process locale.
//
// Path forms create or replace the file; every form answers true only when all of it was written
// (for a path, closed as well).
#include <iosfwd>

class ScaleDefinition;

namespace TUN {
class CSingleScale;
}

// ".scl": the steps 1 .. octSize - 1 and the period. A ratio of two whole numbers is written as
// such, any other ratio in cents. The path form names the file in its first line, the stream form
// the scale.
bool exportScale(const ScaleDefinition& scale, const char* path);
bool exportScale(const ScaleDefinition& scale, std::ostream& out);

// ".kbm" of the scale's keyboard map, with octSize as the formal octave.
bool exportMap(const ScaleDefinition& scale, const char* path);
bool exportMap(const ScaleDefinition& scale, std::ostream& out);
// ".kbm" with map size 0 (one key per degree) and no entries.
bool exportPlainMap(const ScaleDefinition& scale, const char* path);

// ".tun" for the format versions 0 to 2, from scaleToDataSet.
bool exportTuning(const ScaleDefinition& scale, const char* path);
bool exportTuning(const ScaleDefinition& scale, std::ostream& out);

// The scale as formulas on a fresh data set (which is reset first): one period of notes against
// the tonic's note, a loop formula repeating them and the reference pitch. False when a formula
// was refused.
bool scaleToDataSet(const ScaleDefinition& scale, TUN::CSingleScale& dataSet);
