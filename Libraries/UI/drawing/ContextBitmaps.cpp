/*
 * Asks one process-wide query function for a context's backing scale and makes rounded-rectangle
 * bitmaps at that scale.
 */
#include "ContextBitmaps.h"

#include <atomic>

#include "CDIB.h"
#include "DibRaster.h"

namespace {
std::atomic<ContextBackingScaleQuery> backingScaleQuery{nullptr};
}

float getContextBackingScale(CDrawContext* context)
{
    if (ContextBackingScaleQuery query = backingScaleQuery.load(std::memory_order_acquire)) {
        const float scale = query(context);
        // The comparison is false for NaN too, so a zero, negative or NaN answer falls back to 1.
        if (scale > 0)
            return scale;
    }
    return 1.0f;
}

void setContextBackingScaleQuery(ContextBackingScaleQuery query)
{
    backingScaleQuery.store(query, std::memory_order_release);
}

CDIB* makeRoundRectBitmap(CDrawContext* context, float width, float height, float radius, uint32_t fillColour,
    uint32_t strokeColour, int corners)
{
    return makeRoundRectBitmapAtScale(getContextBackingScale(context), width, height, radius, fillColour,
        strokeColour, corners);
}
