#pragma once
// The window's layout ("ui.xml") read back for tests, placed as the layout builder places it:
// children in their parent's coordinates, "_x"/"_y" after the previous sibling. The page of an
// element is the "pagenumber" of its nearest master-status page ancestor (tag 535). Header only:
// the test links pugixml.
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <strings.h>

namespace testsupport {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    int cx() const { return x + w / 2; }
    int cy() const { return y + h / 2; }
    Rect scaled(int z) const { return {x * z, y * z, w * z, h * z}; }
};

class UiLayout {
public:
    bool load(const std::filesystem::path& file, std::string& error)
    {
        const pugi::xml_parse_result parsed = doc.load_file(file.c_str());
        if (!parsed) {
            error = file.string() + ": " + parsed.description();
            return false;
        }
        return true;
    }

    // The first element of that name (any case).
    std::optional<Rect> named(const char* name) const
    {
        return find([&](const pugi::xml_node& n, int) { return strcasecmp(n.name(), name) == 0; });
    }
    // The first element whose tag is one of tags (symbolic names or numbers); with page >= 0 only
    // inside a master-status page of that number.
    std::optional<Rect> tagged(std::initializer_list<const char*> tags, int page = -1) const
    {
        return find([&](const pugi::xml_node& n, int inPage) {
            const char* tag = n.attribute("tag").as_string();
            return (page < 0 || page == inPage) &&
                   std::any_of(tags.begin(), tags.end(), [&](const char* t) { return std::strcmp(tag, t) == 0; });
        });
    }
    // An attribute of the first element of that name (any case); empty without one.
    std::string attribute(const char* element, const char* name) const
    {
        pugi::xml_node node = doc.find_node([&](const pugi::xml_node& n) { return strcasecmp(n.name(), element) == 0; });
        return node.attribute(name).as_string();
    }

    // 0xRRGGBB or RRGGBB as the layout writes colours.
    static std::array<int, 3> colour(const std::string& text)
    {
        const unsigned long rgb = std::strtoul(text.c_str(), nullptr, 16);
        return {int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff)};
    }

private:
    static bool isFramePage(const pugi::xml_node& n)
    {
        const std::string tag = n.attribute("tag").as_string();
        return !n.attribute("pagenumber").empty() && (tag == "kGUIFrame" || tag == "535");
    }
    std::optional<Rect> find(const std::function<bool(const pugi::xml_node&, int page)>& match) const
    {
        std::optional<Rect> found;
        std::function<void(const pugi::xml_node&, int, int, int)> walk = [&](const pugi::xml_node& parent, int ox,
                                                                               int oy, int page) {
            Rect previous; // "_x" and "_y" place an element after its previous sibling
            for (pugi::xml_node n = parent.first_child(); n && !found; n = n.next_sibling()) {
                if (n.type() != pugi::node_element)
                    continue;
                const int x = n.attribute("_x") ? previous.x + previous.w + n.attribute("_x").as_int()
                                                : n.attribute("x").as_int();
                const int y = n.attribute("_y") ? previous.y + previous.h + n.attribute("_y").as_int()
                                                : n.attribute("y").as_int();
                previous = {x, y, n.attribute("width").as_int(), n.attribute("height").as_int()};
                const Rect r{ox + x, oy + y, previous.w, previous.h};
                const int inPage = isFramePage(n) ? n.attribute("pagenumber").as_int() : page;
                if (match(n, inPage))
                    found = r;
                else
                    walk(n, r.x, r.y, inPage);
            }
        };
        walk(doc, 0, 0, -1);
        return found;
    }
    pugi::xml_document doc;
};

} // namespace testsupport
