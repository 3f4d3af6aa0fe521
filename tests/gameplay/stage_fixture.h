#pragma once
// The real game scene, headless, with helpers to set up piece situations on
// the running stage. Contact cases stop time (no physics steps) and call the
// pieces' contact hooks themselves; play cases run whole frames and touches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common_data_mng.h"
#include "gameplay/fruits.h"
#include "gameplay/object_2d_mng.h"
#include "gameplay/stage_display_mng.h"
#include "platform/render/render.h"
#include "platform/scene/input.h"
#include "platform/scene/log.h"
#include "platform/scene/time.h"
#include "platform/ui/ui.h"
#include "support/auto_player.h"

using F = Consts::FruitsType;

class StageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(HeadlessGame::Init());
        Start();
    }
    void TearDown() override { HeadlessGame::Stop(); }

    void Start(uint64_t seed = 5, const GameScreen& screen = {},
               const std::function<void()>& beforeBuild = {}) {
        HeadlessGame::Start(seed, screen, beforeBuild);
        stage = HeadlessGame::Stage();
        field = HeadlessGame::Field();
        ASSERT_NE(stage, nullptr);
        ASSERT_NE(field, nullptr);
        ASSERT_NE(HeadlessGame::HangingPiece(), nullptr);
    }

    FruitsTemplateRef TemplateOf(F kind) const {
        for (const auto& t : field->fruitsList)
            if (t->fruitsType == kind) return t;
        return nullptr;
    }
    GameObject* Named(const char* name) const { return GameObject::Find(name); }
    GameObject* Floor() const { return field->gameObject().FindChild("Wall_Bottom"); }

    // The hanging piece becomes one of `kind`, the way the change button swaps it in.
    Fruits* HangKind(F kind) {
        stage->nextFruits = TemplateOf(kind);
        stage->isFruitsChange = true;
        stage->CreateNextFruits();
        return HeadlessGame::HangingPiece();
    }
    // A piece of `kind` dropped at `pos` that has landed on the floor (which
    // brought in the next piece).
    Fruits* Landed(F kind, Vector2 pos) {
        Fruits* p = HangKind(kind);
        p->transform().SetPosition({pos.x, pos.y, 0});
        p->TapEndProc();
        Touch(p, Floor());
        return p;
    }
    static void Touch(Fruits* piece, GameObject* other) {
        Collision2D c;
        c.gameObject = other;
        piece->OnContactBegin(c);
    }
    // Both sides of a contact, as the physics step delivers it.
    static void TouchPair(Fruits* a, Fruits* b) {
        Touch(a, &b->gameObject());
        Touch(b, &a->gameObject());
    }
    // Live pieces under the play field (not pending removal).
    std::vector<Fruits*> Pieces() const {
        std::vector<Fruits*> out;
        for (Fruits* f : field->fruitsRoot->GetComponentsInChildren<Fruits>())
            if (!f->gameObject().isPendingDestroy()) out.push_back(f);
        return out;
    }
    std::vector<Fruits*> Pieces(F kind) const {
        std::vector<Fruits*> out;
        for (Fruits* f : Pieces())
            if (f->FruitsType() == kind) out.push_back(f);
        return out;
    }
    // Released pieces only (the hanging one may be of any kind).
    std::vector<Fruits*> Released(F kind) const {
        std::vector<Fruits*> out;
        for (Fruits* f : Pieces(kind))
            if (f->IsReleaseTouch()) out.push_back(f);
        return out;
    }
    void SetLineY(float y) {
        GameObject* line = stage->GameOverLine();
        Vector3 p = line->transform.position();
        line->transform.SetPosition({p.x, y, p.z});
    }
    static Vector2 CenterOf(GameObject* o) {
        RectTransform::LayoutAll();
        return o->GetComponent<RectTransform>()->ScreenCenter();
    }
    static void Click(GameObject* o) { HeadlessGame::Click(o); }
    static int CountLines(const std::vector<std::string>& lines, std::string_view part) {
        int n = 0;
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }

    StageDisplayMng* stage = nullptr;
    Object2DMng* field = nullptr;
};
