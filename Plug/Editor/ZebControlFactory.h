#pragma once
// What the maker's control factory (ZebEd::createCustomView) builds beyond the library's classes.
#include "Menus.h"

// The preset menu of the layout: invisible (it draws nothing) and opened by a click in its area;
// the editor fills it with the preset folders.
class nZebPresetSubMenu : public CPresetSubMenu {
public:
    nZebPresetSubMenu(const CRect& size, CControlListener* listener, int32_t tag);

    void draw(CDrawContext* context) override;
};
