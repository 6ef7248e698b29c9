// A small view tree drawn through containers into pixels and written as a PNG file for a person
// to look at; checked by pixel properties, not against a stored image.
#include <gtest/gtest.h>

#include "CDIB.h"
#include "CDIBDrawContext.h"
#include "CViewContainer.h"
#include "DibRaster.h"
#include "FontFixture.h"
#include "PngIO.h"
#include "StaticTextLabelCache.h"
#include "TextDrawer.h"

namespace {

// A view that draws a bit of everything the context offers, in its own coordinates.
class Sampler : public CView {
public:
  explicit Sampler(const CRect& r) : CView(r) {}
  ~Sampler() override {
    releaseTextImage(&label);
    if (panel) panel->forget();
  }
  void draw(CDrawContext* c) override {
    const CRect& r = size;
    c->setFillColor(CColor::fromRGBA(40, 44, 52));
    c->setFrameColor(CColor::fromRGBA(230, 180, 40));
    c->setLineWidth(2);
    c->drawRect(r, kDrawFilledAndStroked);
    c->setFrameColor(CColor::fromRGBA(80, 200, 120));
    c->setLineWidth(3);
    c->moveTo(CPoint(r.left + 10, r.bottom - 10));
    c->lineTo(CPoint(r.left + 60, r.top + 40));
    c->setFillColor(CColor::fromRGBA(200, 60, 60, 160));
    c->drawEllipse(CRect(r.left + 40, r.top + 30, r.left + 110, r.top + 80), kDrawFilled);
    const CPoint triangle[] = {{r.right - 60, r.bottom - 10}, {r.right - 10, r.bottom - 10}, {r.right - 35, r.top + 40}};
    c->setFillColor(CColor::fromRGBA(60, 120, 220));
    c->setFrameColor(CColor::fromRGBA(255, 255, 255));
    c->setLineWidth(1);
    c->drawPolygon(triangle, 3, kDrawFilledAndStroked);
    drawTextInRect(c, CRect(r.left, r.top + 4, r.right, r.top + 28), testFont(), "Scale: 12-TET \xE2\x80\xA2 440 Hz",
                   kTextAlignCentre, true, 15, 0, 0xFFF0F0F0, &label, 2);
    if (!panel) panel = makeRoundRectBitmap(c, 60, 24, 6, 0x00303030, 0x00A0A0A0, kRoundAll);
    panel->draw(c, CRect(r.left + 20, r.bottom - 40, r.left + 80, r.bottom - 16));
  }
  CDIB* label = nullptr;
  CDIB* panel = nullptr;
};

TEST(Render, ViewTreeThroughContainersToPixels) {
  REQUIRE_TEST_FONT();
  CDIB* pixels = new CDIB(240, 160, false);
  auto* context = new CDIBDrawContext(pixels, testFont());

  auto* root = new CViewContainer(CRect(0, 0, 240, 160));
  root->setBackgroundColor(CColor::fromRGBA(16, 16, 16));
  auto* inner = new CViewContainer(CRect(20, 20, 220, 150));
  inner->setBackgroundColor(CColor::fromRGBA(90, 90, 100));
  auto* sampler = new Sampler(CRect(10, 10, 190, 120));
  inner->addView(sampler);
  // A child hanging over the container's edge is cut at it.
  auto* overhang = new Sampler(CRect(150, 100, 400, 300));
  inner->addView(overhang);
  root->addView(inner);
  root->draw(context);
  ASSERT_TRUE(writePNG(*pixels, std::string(QUINTARA_TEST_OUTPUT_DIR) + "/render_view_tree.png"));

  EXPECT_EQ(pixels->getPixel(5, 5), 0xFF101010u);                // root background
  EXPECT_EQ(pixels->getPixel(25, 25), 0xFF5A5A64u);              // inner background
  EXPECT_EQ(pixels->getPixel(30, 30), 0xFFE6B428u);              // sampler's stroke at its top-left
  EXPECT_EQ(pixels->getPixel(35, 120), 0xFF282C34u);             // sampler's fill
  EXPECT_EQ(pixels->getPixel(225, 155), 0xFF101010u);            // the overhang stops at the inner edge
  EXPECT_EQ(pixels->getPixel(215, 145), 0xFF282C34u);
  EXPECT_EQ(pixels->getPixel(219, 145), 0xFFE6B428u);            // its outline runs along the clip edge
  // Ink of the label inside its box, centred.
  int inkLeft = 999, inkRight = -1;
  for (int y = 34; y < 58; ++y)
    for (int x = 30; x < 210; ++x)
      if ((pixels->getPixel(x, y) & 0xFF) > 90) {
        inkLeft = std::min(inkLeft, x);
        inkRight = std::max(inkRight, x);
      }
  ASSERT_GE(inkRight, 0);
  EXPECT_NEAR((inkLeft + inkRight) / 2.0, 120, 3);
  {
    std::lock_guard<StaticTextLabelCache> lock(StaticTextLabelCache::instance());
    EXPECT_EQ(StaticTextLabelCache::instance().referencesOf(sampler->label), 2);  // both samplers share it
  }
  root->forget();
  context->forget();
  pixels->forget();
}

} // namespace
