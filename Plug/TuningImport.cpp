#include "TuningImport.h"

#include "FileHelpers.h"
#include "TUN_SCL_Import.h"
#include "TUN_Scale.h"
#include "TUN_StrUtil.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <stdlib.h>

namespace tuningimport {

namespace {

constexpr int kNumKeys = ScaleDefinition::kNumKeys;
constexpr int kKbmHeaderValues = 7;
constexpr const char* kMsfFolderTemplate = "com.Zebrune.QuintaraMSF.XXXXXX";

std::uint16_t channelBit(int channel)
{
    return static_cast<std::uint16_t>(1u << channel);
}

// "<base>_<n>.kbm", the map of MIDI channel n (1..16).
std::string channelMapPath(const std::string& base, int n)
{
    return base + "_" + std::to_string(n) + ".kbm";
}

std::string fileNameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// --- ".scl" and ".tun" ---

ImportResult importScl(const std::string& path, ScaleDefinition& mainScale, ChannelScales channelScales)
{
    if (!mainScale.loadFromFile(path.c_str(), -1))
        return {};
    const std::string base = path.substr(0, path.rfind('.'));
    ImportResult imported{1, 0};
    for (int channel = 0; channel < kNumChannels; ++channel) {
        ScaleDefinition& scale = channelScales[static_cast<std::size_t>(channel)];
        if (!plugcore::pathExists(channelMapPath(base, channel + 1).c_str())) {
            scale = mainScale;
            continue;
        }
        // loadFromFile finds the same companion map for the channel.
        if (!scale.loadFromFile(path.c_str(), channel))
            return {};
        imported.channelMask |= channelBit(channel);
    }
    return imported;
}

// --- ".msf": several ".tun" data sets, split into files of their own ---

// A private folder (mode 0700) in the user's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::error_code error;
        std::string pattern = std::filesystem::temp_directory_path(error).string();
        if (error || pattern.empty())
            return;
        if (pattern.back() != '/')
            pattern += '/';
        pattern += kMsfFolderTemplate;
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern + '/';
    }
    ~TemporaryFolder()
    {
        if (m_path.empty())
            return;
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Ends in '/'; empty when no folder could be made.
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// "[<name>]" (the brackets not checked beyond the first character), name compared lower-cased.
bool isSectionLine(const std::string& line, std::string_view name)
{
    return line.size() >= 4 && line[0] == '[' &&
           TUN::lowerCopy(std::string_view(line).substr(1, line.size() - 2)) == name;
}

// Writes every block from a "[Scale Begin]" line to a "[Scale End]" line to folder/<n>.tun and
// lists the files in block order. Lines outside blocks, comments and an unclosed last block are
// dropped. False when a file cannot be written.
bool splitDataSets(std::istream& in, const std::string& folder, std::vector<std::string>& files)
{
    std::string line;
    std::string block;
    bool inBlock = false;
    while (std::getline(in, line)) {
        TUN::trim(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (!inBlock) {
            inBlock = isSectionLine(line, "scale begin");
            if (!inBlock)
                continue;
        }
        block += line;
        block += '\n';
        if (isSectionLine(line, "scale end")) {
            const std::string file = folder + std::to_string(files.size()) + ".tun";
            if (!plugcore::writeWholeFile(file.c_str(), block.data(), block.size()))
                return false;
            files.push_back(file);
            block.clear();
            inBlock = false;
        }
    }
    return true;
}

struct DataSetChoice {
    int main = -1;
    std::array<int, kNumChannels> channelFile;
};

// The first data set without channel ranges is the main one and ends the scan; before it, each
// data set with ranges gives its channels that have none yet, and the first of them stands in as
// the main one. Data sets that cannot be read are skipped.
DataSetChoice chooseDataSets(const std::vector<std::string>& files)
{
    DataSetChoice choice;
    choice.channelFile.fill(-1);
    for (std::size_t i = 0; i < files.size(); ++i) {
        TUN::CSingleScale dataSet;
        if (dataSet.ReadFromFile(files[i]) <= 0)
            continue;
        const int index = static_cast<int>(i);
        const auto& ranges = dataSet.getChannelRanges();
        if (ranges.empty()) {
            choice.main = index;
            break;
        }
        for (const TUN::CMIDIChannelRange& range : ranges) {
            if (range.getFirst() > range.getLast())
                continue;
            if (choice.main < 0)
                choice.main = index;
            const long last = std::min<long>(range.getLast(), kNumChannels);
            for (long channel = std::max<long>(range.getFirst(), 1); channel <= last; ++channel) {
                int& file = choice.channelFile[static_cast<std::size_t>(channel - 1)];
                if (file < 0)
                    file = index;
            }
        }
    }
    return choice;
}

ImportResult importMsf(const std::string& path, ScaleDefinition& mainScale, ChannelScales channelScales)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    const TemporaryFolder folder;
    if (folder.path().empty())
        return {};
    std::vector<std::string> files;
    if (!splitDataSets(in, folder.path(), files) || files.empty())
        return {};
    const DataSetChoice choice = chooseDataSets(files);
    if (choice.main < 0)
        return {};

    const std::string name = fileNameOf(path);
    if (!mainScale.loadFromFile(files[static_cast<std::size_t>(choice.main)].c_str(), -1))
        return {};
    mainScale.name = name;
    ImportResult imported{1, 0};
    for (int channel = 0; channel < kNumChannels; ++channel) {
        ScaleDefinition& scale = channelScales[static_cast<std::size_t>(channel)];
        const int file = choice.channelFile[static_cast<std::size_t>(channel)];
        if (file >= 0 && scale.loadFromFile(files[static_cast<std::size_t>(file)].c_str(), -1)) {
            scale.name = name;
            imported.channelMask |= channelBit(channel);
        } else {
            scale = mainScale;
        }
    }
    return imported;
}

// --- ".kbm" ---

std::string_view skipSign(std::string_view text, bool& negative)
{
    negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        text.remove_prefix(1);
    return text;
}

// The decimal integer the text starts with (text after it ignored), within min..max.
bool readBoundedInt(std::string_view text, int min, int max, int& out)
{
    bool negative = false;
    text = skipSign(text, negative);
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    if (negative)
        value = -value;
    if (value < min || value > max)
        return false;
    out = static_cast<int>(value);
    return true;
}

// The decimal number the text starts with, positive and finite, bounded as the library's map
// importer bounds it, so that both readers place a map at the same pitch.
bool readFrequency(std::string_view text, double& out)
{
    bool negative = false;
    text = skipSign(text, negative);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ec != std::errc() || negative || !std::isfinite(value) || value <= 0.0)
        return false;
    out = std::clamp(value, TUN::CSCL_Import::kMinRefFreq, TUN::CSCL_Import::kMaxRefFreq);
    return true;
}

// Value number `index` of the file (the seven header values, then the entries).
bool readKbmValue(KeyboardMapping& map, int index, std::string_view text, int scaleSize)
{
    switch (index) {
    case 0:
        if (!readBoundedInt(text, 0, kNumKeys, map.mapSize))
            return false;
        if (map.mapSize == 0) {
            // One key per degree of the scale, as many as a map holds.
            if (scaleSize < 1)
                return false;
            map.mapSize = std::min(scaleSize, kNumKeys);
            map.octaveDegree = scaleSize;
            for (int i = 0; i < map.mapSize; ++i)
                map.mapEntries.push_back(i);
        }
        return true;
    case 1: return readBoundedInt(text, 0, kNumKeys - 1, map.firstNote);
    case 2: return readBoundedInt(text, 0, kNumKeys - 1, map.lastNote);
    case 3: return readBoundedInt(text, 0, kNumKeys - 1, map.middleNote);
    case 4: return readBoundedInt(text, 0, kNumKeys - 1, map.referenceNote);
    case 5: return readFrequency(text, map.referenceFrequency);
    case 6: return readBoundedInt(text, 0, INT_MAX, map.octaveDegree);
    default: {
        const auto entry = static_cast<std::size_t>(index - kKbmHeaderValues);
        if (entry >= static_cast<std::size_t>(map.mapSize))
            return true; // lines past the map are ignored
        int degree = -1;
        if (text[0] != 'x' && text[0] != 'X' && !readBoundedInt(text, 0, kNumKeys - 1, degree))
            return false;
        if (entry < map.mapEntries.size())
            map.mapEntries[entry] = degree;
        else
            map.mapEntries.push_back(degree);
        return true;
    }
    }
}

// Moves the reference note down to the nearest mapped key (past key 0 on from mapSize - 1).
bool findMappedReference(KeyboardMapping& map)
{
    int key = map.referenceNote;
    bool wrapped = false;
    for (;;) {
        const int position = ((key - map.middleNote) % map.mapSize + map.mapSize) % map.mapSize;
        if (map.mapEntries[static_cast<std::size_t>(position)] != -1)
            break;
        if (--key == -1) {
            if (wrapped)
                return false;
            wrapped = true;
            key = map.mapSize - 1;
        }
    }
    map.referenceNote = key;
    return true;
}

// A map that cannot be read, or that would give the scale keys that are not finite and positive,
// leaves the scale as it was.
bool applyMapFile(const std::string& path, ScaleDefinition& scale, int mainOctSize)
{
    KeyboardMapping map;
    if (!readKbmFile(path.c_str(), map, scale.octSize))
        return false;
    ScaleDefinition mapped = scale;
    applyKeyboardMapping(mapped, map, mainOctSize);
    if (!mapped.isFiniteTuning())
        return false;
    scale = std::move(mapped);
    return true;
}

// "<base>_<N>.kbm" with N of one or two digits and at most 16: the position of its '_', else npos.
std::size_t channelMapSeparator(const std::string& path, std::size_t dot)
{
    const auto digit = [&path](std::size_t i) { return path[i] >= '0' && path[i] <= '9'; };
    if (dot == std::string::npos || dot < 3)
        return std::string::npos;
    std::size_t separator = std::string::npos;
    if (path[dot - 3] == '_' && digit(dot - 2) && digit(dot - 1))
        separator = dot - 3;
    else if (path[dot - 2] == '_' && digit(dot - 1))
        separator = dot - 2;
    if (separator == std::string::npos || std::stoi(path.substr(separator + 1, dot - separator - 1)) > kNumChannels)
        return std::string::npos;
    return separator;
}

} // namespace

ImportResult importTuningFile(const char* path, ScaleDefinition& mainScale, ChannelScales channelScales)
{
    if (path == nullptr)
        return {};
    const std::string file(path);
    const std::size_t dot = file.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : TUN::lowerCopy(file.substr(dot));
    if (extension == ".scl")
        return importScl(file, mainScale, channelScales);
    if (extension == ".tun")
        return ImportResult{mainScale.loadFromFile(path, -1), 0};
    if (extension == ".msf")
        return importMsf(file, mainScale, channelScales);
    return {};
}

ImportResult importKbmFile(const char* path, ScaleDefinition& mainScale, ChannelScales channelScales)
{
    if (path == nullptr)
        return {};
    const std::string file(path);
    const std::size_t dot = file.rfind('.');
    const std::size_t separator = channelMapSeparator(file, dot);
    const int mainOctSize = mainScale.octSize;
    ImportResult imported;
    std::string base;
    if (separator != std::string::npos) {
        // A channel map stands for its whole set: the main map beside it, when there is one, too.
        base = file.substr(0, separator);
        const std::string mainMap = base + ".kbm";
        if (plugcore::pathExists(mainMap.c_str())) {
            if (!applyMapFile(mainMap, mainScale, mainOctSize))
                return {};
            imported.result = 1;
        }
    } else {
        if (!applyMapFile(file, mainScale, mainOctSize))
            return {};
        imported.result = 1;
        base = file.substr(0, dot);
    }
    for (int channel = 0; channel < kNumChannels; ++channel) {
        const std::string map = channelMapPath(base, channel + 1);
        if (!plugcore::pathExists(map.c_str()))
            continue;
        if (!applyMapFile(map, channelScales[static_cast<std::size_t>(channel)], mainOctSize))
            return {};
        imported.channelMask |= channelBit(channel);
        imported.result = 1;
    }
    return imported;
}

bool readKbmFile(const char* path, KeyboardMapping& out, int scaleSize)
{
    if (path == nullptr)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    KeyboardMapping map;
    int values = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        const std::size_t start = line.find_first_not_of(TUN::kWhiteSpace);
        if (start == std::string::npos)
            return false; // a line of white space, a lone '\r' too
        if (line[start] == '!')
            continue;
        if (!readKbmValue(map, values, std::string_view(line).substr(start), scaleSize))
            return false;
        ++values;
    }
    if (values < kKbmHeaderValues)
        return false;
    map.mapEntries.resize(kNumKeys, -1);
    if (!findMappedReference(map))
        return false;
    out = std::move(map);
    return true;
}

void applyKeyboardMapping(ScaleDefinition& scale, const KeyboardMapping& mapping, int mainOctSize)
{
    scale.mapSize = mapping.mapSize;
    scale.tonicKey = mapping.middleNote;
    scale.refKey = mapping.referenceNote;
    scale.refFreq = mapping.referenceFrequency;
    for (std::size_t i = 0; i < scale.mapping.size(); ++i) {
        const int degree = i < mapping.mapEntries.size() ? mapping.mapEntries[i] : -1;
        scale.mapping[i] = degree >= mainOctSize ? -1 : degree;
    }
    scale.computeFrequencies();
}

} // namespace tuningimport
