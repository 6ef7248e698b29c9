#pragma once
// Controls whose background bitmap is a column of equal images, one per state or frame.
#include <cstdint>

#include "Geometry.h"

class CBitmap;

class IMultiBitmapControl {
public:
    virtual ~IMultiBitmapControl() = default;
    virtual void setHeightOfOneImage(const CCoord& height) { heightOfOneImage = height; }
    virtual CCoord getHeightOfOneImage() const { return heightOfOneImage; }
    virtual void setNumSubPixmaps(int32_t count) { subPixmaps = count; }
    virtual int32_t getNumSubPixmaps() const { return subPixmaps; }
    // The number of images from the bitmap's height.
    virtual void autoComputeHeightOfOneImage() {}

protected:
    // The image for a value in [vmin, vmax]: 0 .. subPixmaps - 1, rounded.
    int32_t imageIndex(float value, float vmin, float vmax) const
    {
        if (subPixmaps <= 1 || vmax <= vmin)
            return 0;
        const float t = (value - vmin) / (vmax - vmin);
        int32_t index = int32_t(t * float(subPixmaps - 1) + 0.5f);
        return index < 0 ? 0 : (index >= subPixmaps ? subPixmaps - 1 : index);
    }
    // subPixmaps from the bitmap's height when it is not given.
    void computeSubPixmaps(const CBitmap* bitmap);

    CCoord heightOfOneImage = 0;
    int32_t subPixmaps = 0;
};
