// The eleven kinds drawn at their game size must be told apart by colour,
// and the round's moments that the README shows. With ORCHARD_SCREENSHOT_DIR
// set, the pictures are kept there (docs/ comes from this).

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/save_mng.h"
#include "gameplay/merge_effect.h"
#include "platform/app/app.h"
#include "platform/render/graphics.h"
#include "stage_fixture.h"
#include "support/screenshot_dir.h"
#include "support/temp_dir.h"

namespace {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

class GameFeelPictures : public StageTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(HeadlessGame::Init());
        // A player past the first-round hint.
        Start(5, {}, [] { SaveMng::Save(Consts::SAVE_FIRST_DROP_DONE, true); });
        out = ScreenshotDir(tmp.path());
    }
    std::string Shot(const std::string& name) {
        std::string file = (out / name).string();
        EXPECT_TRUE(App::Screenshot(file)) << file;
        return file;
    }
    // A still piece of `kind` at its game size, its halo and guide hidden.
    Fruits* Place(F kind, Vector2 at) {
        GameObject* o = Instantiate(*TemplateOf(kind), field->fruitsRoot.get());
        o->transform.SetPosition({at.x, at.y, 0});
        Fruits* f = o->GetComponent<Fruits>();
        f->NotActiveChiledObject();
        stage->AjustScale(f);
        return f;
    }
    // Mean colour of the drawn pixels inside a piece's round body.
    static Rgb MeanColour(const Fruits* f, const std::vector<uint8_t>& rgba, int w, int h) {
        const Camera* cam = Camera::main();
        Bounds b = f->GetComponent<SpriteRenderer>()->bounds();
        Vector3 c = cam->WorldToScreenPoint(b.center);
        Vector3 edge = cam->WorldToScreenPoint(b.center + Vector3{b.extents.x, 0, 0});
        float radius = (edge.x - c.x) * 0.9f;
        Rgb sum;
        int n = 0;
        for (int y = int(c.y - radius); y <= int(c.y + radius); ++y)
            for (int x = int(c.x - radius); x <= int(c.x + radius); ++x) {
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                if (std::hypot(x - c.x, y - c.y) > radius) continue;
                const uint8_t* p = &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
                sum.r += p[0], sum.g += p[1], sum.b += p[2];
                ++n;
            }
        if (n) sum = {sum.r / n, sum.g / n, sum.b / n};
        return sum;
    }

    // Landed() freezes time, so the halo and guide of each released piece
    // would stay on where play fades them out.
    Fruits* Settled(F kind, Vector2 at) {
        Fruits* f = Landed(kind, at);
        f->NotActiveChiledObject();
        return f;
    }

    TempDir tmp{"orchard-feel-shots"};
    std::filesystem::path out;
};

TEST_F(GameFeelPictures, EveryKindAtGameSizeDiffersFromEveryOtherInMeanColour) {
    Time::SetTimeScale(0);
    field->ResetParam();
    HeadlessGame::Frames(1);
    // Three rows, small kinds on top; the pile area is empty.
    const F rows[3][4] = {{F::Cherry, F::Strawberry, F::Grapes, F::Orange},
                          {F::Persimmon, F::Apple, F::Pear, F::Peach},
                          {F::Pineapple, F::Melon, F::Watermelon, F::Watermelon}};
    const float rowY[3] = {2.5f, -1.5f, -7.0f};
    const float rowX[3][4] = {{-4, -1.6f, 1, 3.8f}, {-4, -1.2f, 1.7f, 4.3f}, {-3.3f, 1.2f, 0, 0}};
    std::vector<Fruits*> kinds;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < (r == 2 ? 3 : 4); ++c) {
            F kind = rows[r][c];
            Fruits* f = Place(kind, {rowX[r][c], rowY[r]});
            if (kind == F::Watermelon) f->transform().SetPosition({0, -11.5f, 0});
            kinds.push_back(f);
        }
    HeadlessGame::Frames(1);
    std::string file = Shot("feel_kinds.png");
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(Graphics::ReadPixels(rgba, w, h));
    std::vector<Rgb> mean;
    for (const Fruits* f : kinds) mean.push_back(MeanColour(f, rgba, w, h));
    for (size_t i = 0; i < mean.size(); ++i)
        for (size_t j = i + 1; j < mean.size(); ++j) {
            double d = std::sqrt(std::pow(mean[i].r - mean[j].r, 2) + std::pow(mean[i].g - mean[j].g, 2) +
                                 std::pow(mean[i].b - mean[j].b, 2));
            EXPECT_GT(d, 25.0) << ToString(kinds[i]->FruitsType()) << " and "
                               << ToString(kinds[j]->FruitsType()) << " look alike in " << file;
        }
}

TEST_F(GameFeelPictures, MergeMidBurstDangerAndTheEndingPiece) {
    HeadlessGame::Frames(10);
    Time::SetTimeScale(0);
    // A low pile with two apples about to merge, and the pile near the line.
    Settled(F::Watermelon, {-2.6f, -10});
    Settled(F::Melon, {2.9f, -10.5f});
    Fruits* a = Settled(F::Apple, {-2.2f, -6.5f});
    Fruits* b = Settled(F::Apple, {0.4f, -6.5f});
    Settled(F::Pineapple, {3.2f, -6.5f});
    float lineY = stage->GameOverLine()->transform.position().y;
    Fruits* high = Settled(F::Persimmon, {4.2f, lineY - 1.6f});
    // The catcher back over the hanging piece (the pieces were placed by hand).
    Vector3 hanging = HeadlessGame::HangingPiece()->transform().position();
    Vector3 catcher = field->catcher->transform.position();
    field->catcher->transform.SetPosition({hanging.x, catcher.y, catcher.z});
    // The line at the top of its pulse.
    HeadlessGame::FramesUntil(
        [&] {
            return stage->IsDanger() &&
                   stage->GameOverLine()->GetComponent<SpriteRenderer>()->color.a > 0.98f;
        },
        30);
    EXPECT_TRUE(stage->IsDanger());
    Shot("feel_danger_line.png");

    TouchPair(a, b);
    Time::SetTimeScale(1);
    HeadlessGame::Frames(4);
    Time::SetTimeScale(0);
    HeadlessGame::Frames(1);
    EXPECT_GT(field->mergeEffect->LiveCount(), 0u);
    Shot("feel_merge_burst.png");

    // The hanging piece dropped onto the high one above the line ends the round.
    Fruits* last = HangKind(F::Grapes);
    last->TapEndProc();
    last->transform().SetPosition({4.4f, lineY + 0.6f, 0});
    Touch(last, &high->gameObject());
    ASSERT_TRUE(stage->endGame);
    // While the dialog opens over it.
    Time::SetTimeScale(1);
    HeadlessGame::Frames(2);
    Shot("feel_round_end.png");
}

TEST_F(GameFeelPictures, AChainOfMergesCountsItsLinks) {
    HeadlessGame::Frames(10);
    Time::SetTimeScale(0);
    Settled(F::Watermelon, {-2.6f, -10});
    Settled(F::Melon, {2.9f, -10.5f});
    // Each made piece lands by the next of its kind: a chain of four links
    // running left to right across the pile.
    Fruits* a = Settled(F::Cherry, {-4.3f, -6.6f});
    Fruits* b = Settled(F::Cherry, {-3.7f, -6.6f});
    std::vector<Fruits*> waiting = {Settled(F::Strawberry, {-2.8f, -6.4f}),
                                    Settled(F::Grapes, {-1.3f, -6.3f}), Settled(F::Orange, {0.6f, -6.1f})};
    TouchPair(a, b);
    for (int k = 1; k <= 3; ++k) {
        Time::SetTimeScale(1);
        HeadlessGame::Frames(5);
        Time::SetTimeScale(0);
        Fruits* made = nullptr;
        for (Fruits* f : Released(F(k)))
            if (f->IsEvolution()) made = f;
        ASSERT_NE(made, nullptr) << k;
        TouchPair(made, waiting[size_t(k - 1)]);
    }
    EXPECT_EQ(field->mergeEffect->ChainLength(), 4);
    Time::SetTimeScale(1);
    HeadlessGame::Frames(6);  // the last counter has landed
    Time::SetTimeScale(0);
    HeadlessGame::Frames(1);
    Shot("feel_chain.png");
}

}  // namespace
