/*
 * Moves a wall once, on its first frame, to an edge picked by its object's name; with no camera it
 * stays where it was.
 */
#include "gameplay/wall.h"

#include "core/number_format.h"
#include "gameplay/stage_layout.h"
#include "platform/render/render.h"
#include "platform/scene/log.h"

void Wall::OnFirstFrame() {
    Camera* camera = Camera::main();
    if (!camera) return;
    const SpriteRenderer* renderer = GetComponent<SpriteRenderer>();
    // Half the sprite's width, which puts a side wall's inner face on the edge: left -3 and h 0.5
    // give x -3.5.
    float h = renderer ? renderer->bounds().extents.x : 0;
    Vector3 p = transform().position();
    const std::string& name = gameObject().name;
    if (name == "Wall_Left") {
        p.x = StageLayout::InnerWalls(*camera).left - h;
    } else if (name == "Wall_Right") {
        p.x = StageLayout::InnerWalls(*camera).right + h;
    } else if (name == "Wall_Bottom") {
        Rect safe = Screen::safeArea();
        p.y = camera->ScreenToWorldPoint({safe.x, safe.y, 0}).y;
        Debug::Log("Wall_Bottom newPosition.y: " + FloatToString(p.y));
    }
    p.z = 0;
    transform().SetPosition(p);
}
