#pragma once
// Bitmaps made for the context they are drawn into: device pixels per layout unit come from the
// context (the OpenGL context answers its backing scale; every other context 1).
#include <cstdint>

class CDIB;
class CDrawContext;

// The backing scale of a context; 1 unless a query is installed and answers above 0.
float getContextBackingScale(CDrawContext* context);
// Installed by the drawing road whose contexts have a backing scale; null removes it.
using ContextBackingScaleQuery = float (*)(CDrawContext* context);
void setContextBackingScaleQuery(ContextBackingScaleQuery query);

// A rounded-rectangle bitmap at the context's backing scale: filled in fillColour (alpha byte 0
// means opaque) and outlined in strokeColour, both with red in bits 0-7; corners bit 0 rounds the
// top corners, bit 1 the bottom ones. Null for a width or height not above 0. The caller owns it.
CDIB* makeRoundRectBitmap(CDrawContext* context, float width, float height, float radius, uint32_t fillColour,
    uint32_t strokeColour, int corners);
