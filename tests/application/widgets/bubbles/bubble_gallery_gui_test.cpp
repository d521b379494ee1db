// Every bubble kind and state drawn by the real row widget into image surfaces, light and dark,
// compared with the committed reference pictures (a small per-pixel tolerance). A difference
// leaves the new picture and a difference picture in test-artifacts/bubbles/.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/offscreenwindow.h>

#include <filesystem>

#include "application/widgets/bubbles/message_bubble_row.h"
#include "application/widgets/bubbles/typing_indicator_bubble.h"
#include "application/widgets/file_cards/file_card_host.h"
#include "application/widgets/link_preview/link_preview_card_views.h"
#include "support/gui_helpers.h"
#include "support/test_env.h"
#include "support/widget_snapshot.h"
#include "tests/application/widgets/bubbles/bubble_gallery_cases.h"
#include "tests/application/widgets/file_cards/file_card_fixtures.h"

namespace fs = std::filesystem;
using namespace vantrel;

namespace {

constexpr int kWidth = 420;

// Two small pictures of known colours for the media tiles.
std::string writePicture(const std::string& name, guint32 a, guint32 b, int w, int h) {
  const auto path = testsupport::outDir() / name;
  auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, w, h);
  guint8* px = pb->get_pixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const guint32 c = ((x / 20 + y / 20) % 2) ? a : b;
      guint8* p = px + y * pb->get_rowstride() + x * 3;
      p[0] = (c >> 16) & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = c & 0xFF;
    }
  pb->save(path.string(), "png");
  return path.string();
}

struct Rendered {
  cairo_surface_t* surface = nullptr;
  ~Rendered() {
    if (surface) cairo_surface_destroy(surface);
  }
};

fs::path referenceDir() { return testsupport::sourceDir() / "tests/application/widgets/bubbles/reference"; }

class BubbleGallery : public testsupport::GuiTest {
 protected:
  void render(bool dark, const std::string& name) {
    const std::string a = writePicture("gallery_a.png", 0x5B8DEF, 0xA7C4F7, 320, 180);
    const std::string b = writePicture("gallery_b.png", 0xF2A65A, 0xF7D9B5, 180, 240);
    BubbleRowContext ctx;
    ctx.style.theme = dark ? darkThemeRoles() : lightThemeRoles();
    ctx.style.dark = dark;
    ctx.images = std::make_shared<BubbleImageStore>(nullptr);
    // The file cards read real files: a PDF, an EPUB, a package and its icon (one set per test,
    // as the light and dark galleries run at the same time).
    const auto fixture = [&](const char* file) { return (testsupport::outDir() / (name + "_" + file)).string(); };
    const bubblegallery::FileCardFiles files{fixture("card.pdf"), fixture("card.epub"), fixture("card.apk"),
                                             fixture("card_icon.png")};
    filecardfixtures::writePdf(files.pdf);
    filecardfixtures::writeBytes(files.epub, filecardfixtures::epubBytes("The Long Way Home", "Mara Quill"));
    filecardfixtures::writeBytes(files.apk, filecardfixtures::apkBytes());
    filecardfixtures::writeBytes(files.icon, filecardfixtures::iconPng());
    platform::state::ProviderContainer cardState;
    FileCardHostDeps deps;
    deps.container = &cardState;
    deps.fetch = [](const MediaInfo& m, MediaFetchOptions) -> platform::Task<fs::path> {
      const fs::path p = m.url.substr(0, m.url.find('#'));
      if (!fs::exists(p)) throw std::runtime_error("not on this device");
      co_return p;
    };
    deps.isCached = [](const MediaInfo& m) { return fs::exists(m.url); };
    auto cards = std::make_shared<FileCardHost>(deps);
    ctx.cards = cards;
    // The cards as stored in the messages (nothing fetched here).
    ctx.previewCards = [](const BubbleRowInput& in, double chatWidth, double maxWidth, const BubbleStyle& style) {
      return planPreviewCardsBlock(in, chatWidth, maxWidth, style, {});
    };
    auto cases = bubblegallery::galleryCases(a, b);
    const auto cardCases = bubblegallery::fileCardCases(files);
    cases.insert(cases.end(), cardCases.begin(), cardCases.end());
    Gtk::OffscreenWindow window;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_size_request(kWidth, -1);
    std::vector<MessageBubbleRow*> rows;
    for (const auto& c : cases) {
      auto* r = Gtk::make_managed<MessageBubbleRow>(ctx);
      r->bind(c.input);
      column->pack_start(*r, Gtk::PACK_SHRINK);
      rows.push_back(r);
    }
    // The outline on, on two bubbles and the typing indicator.
    BubbleRowContext outlined;
    outlined.style = ctx.style;
    outlined.style.outline = {.enabled = true, .width = 1.0, .color = dark ? BubbleOutlineColor::gray : BubbleOutlineColor::black};
    outlined.images = ctx.images;
    for (std::size_t i : {std::size_t(0), std::size_t(5)}) {
      auto* r = Gtk::make_managed<MessageBubbleRow>(outlined);
      r->bind(cases[i].input);
      column->pack_start(*r, Gtk::PACK_SHRINK);
      rows.push_back(r);
    }
    auto* typing = Gtk::make_managed<TypingIndicatorBubble>();
    column->pack_start(*typing, Gtk::PACK_SHRINK);
    auto* typingOutlined = Gtk::make_managed<TypingIndicatorBubble>();
    typingOutlined->setOutline(outlined.style.outline);
    typingOutlined->setJoinsAbove(true);
    column->pack_start(*typingOutlined, Gtk::PACK_SHRINK);
    window.add(*column);
    window.show_all();
    // Ask every row for its pictures, then wait until all of them are decoded.
    ASSERT_TRUE(testsupport::pumpUntilDone([&] { return column->get_allocated_width() == kWidth; }));
    for (auto* r : rows) {
      auto layout = r->layoutAt(kWidth);
      for (const auto& req : layout->images) ctx.images->lookup(req);
    }
    ASSERT_TRUE(testsupport::pumpUntilDone([&] { return ctx.images->pending() == 0; }));
    // One player part-way (a seek before playing), then every card's file read.
    for (const auto& c : cardCases)
      if (c.name == "own voice with transcript") cards->activate(c.input, BubbleCardPart::wave, 0.35);
    MediaInfo apk, apkBadge;
    for (const auto& c : cardCases) {
      if (c.name == "apk") apk = *c.input.message->media;
      if (c.name == "apk badge") apkBadge = *c.input.message->media;
    }
    ASSERT_TRUE(testsupport::pumpUntilDone([&] {
      return cards->pdfSettled(files.pdf) && cards->pdfSettled(files.pdf + "#own") && cards->epubMeta(files.epub) &&
             cards->apkIconSettled(apk) && cards->apkIconSettled(apkBadge);
    }));
    EXPECT_TRUE(cards->pdfHasPage(files.pdf));
    EXPECT_EQ(cards->epubMeta(files.epub)->title, "The Long Way Home");
    EXPECT_TRUE(cards->apkHasIcon(apk));
    EXPECT_FALSE(cards->apkHasIcon(apkBadge));  // no icon and no package here: the badge
    ASSERT_TRUE(testsupport::pumpUntilIdle());
    const int h = column->get_allocated_height();
    Rendered out;
    out.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, h);
    cairo_t* cr = cairo_create(out.surface);
    if (dark) cairo_set_source_rgb(cr, 0x14 / 255.0, 0x11 / 255.0, 0x1F / 255.0);
    else cairo_set_source_rgb(cr, 0xFB / 255.0, 0xFA / 255.0, 1.0);
    cairo_paint(cr);
    for (auto* r : rows) {
      Gtk::Allocation al = r->get_allocation();
      cairo_save(cr);
      cairo_translate(cr, al.get_x(), al.get_y());
      gtk_widget_draw(GTK_WIDGET(r->gobj()), cr);
      cairo_restore(cr);
    }
    for (auto* t : {typing, typingOutlined}) {
      Gtk::Allocation al = t->get_allocation();
      cairo_save(cr);
      cairo_translate(cr, al.get_x(), al.get_y());
      t->drawAt(cr, 0.25);  // one fixed frame of the loop
      cairo_restore(cr);
    }
    cairo_destroy(cr);
    // About 580 of its 2.9 million pixels: less than a receipt mark or a badge of one bubble.
    EXPECT_TRUE(testsupport::matchesReference(out.surface, referenceDir() / (name + ".png"),
                                              testsupport::artifactDir("bubbles"), name, 0.0002));
    // Every case drew something and none fell back to the failure card.
    for (std::size_t i = 0; i < cases.size(); ++i) {
      auto layout = rows[i]->layoutAt(kWidth);
      EXPECT_FALSE(layout->fallback) << cases[i].name;
      EXPECT_GT(layout->height, 0) << cases[i].name;
    }
  }
};

TEST_F(BubbleGallery, Light) { render(false, "gallery_light"); }
TEST_F(BubbleGallery, Dark) { render(true, "gallery_dark"); }

}  // namespace
