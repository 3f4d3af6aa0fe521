#pragma once
// A piece template: builds a piece of one kind, and tells its kind and its
// sprite (the preview shows it) without being instantiated.

#include <memory>
#include <string>
#include <vector>

#include "core/consts.h"
#include "platform/render/sprite.h"
#include "platform/scene/scene.h"

struct FruitsTemplate : Template {
    Consts::FruitsType fruitsType = Consts::FruitsType::Cherry;
    Sprite sprite;

    FruitsTemplate() = default;
    FruitsTemplate(std::string n, Consts::FruitsType type, Sprite s, std::function<void(GameObject&)> b)
        : Template(std::move(n), std::move(b)), fruitsType(type), sprite(std::move(s)) {}
};
using FruitsTemplateRef = std::shared_ptr<const FruitsTemplate>;
