/*
 * Records a round as it is played, in the form the replay player needs. Begin stores the starting
 * state, Frame adds one time step per frame, Note adds inputs, and Finish encodes the result.
 * Outside Begin and Finish, Frame and Note do nothing. Note calls Frame itself, so the two may
 * come in either order within a frame.
 */
#include "gameplay/replay_recorder.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/log.h"
#include "platform/scene/random.h"
#include "platform/scene/time.h"

uint32_t RoundRules::PhysicsVersion() {
    return Physics2D::engineVersion();
}

void ReplayRecorder::Begin() {
    // Clears the change count too, so SetChanges has to come after Begin.
    _round = {};
    _round.rules = RoundRules::VERSION;
    _round.physics = RoundRules::PhysicsVersion();
    Random::Position at = Random::position();
    _round.seed = at.seed;
    _round.draws = at.draws;
    _round.width = uint16_t(Screen::width());
    _round.height = uint16_t(Screen::height());
    Rect safe = Screen::safeArea();
    float area[4] = {safe.x, safe.y, safe.width, safe.height};
    std::copy(std::begin(area), std::end(area), _round.safeArea);
    // True when physics has already run in this frame; the player then begins the round from
    // Update instead of the input hook.
    _round.startedAfterPhysics = Physics2D::simulatedFrame() == Time::frameCount();
    _startFrame = Time::frameCount();
    _width = Screen::width(), _height = Screen::height();
    _active = true;
    _broken = false;
    Frame();
}

void ReplayRecorder::Frame() {
    if (!_active) return;
    NoteScreen();
    size_t frame = size_t(Time::frameCount() - _startFrame);
    // This frame's step is already in. In frame 5 the first call grows the list from 5 to 6, and
    // further calls stop here.
    if (_round.frameTimes.size() == frame + 1) return;
    if (_round.frameTimes.size() != frame && !_broken) {
        // A frame without its time step cannot be played again.
        Debug::LogError("replay: frame " + std::to_string(frame) +
                        " of the round came without its predecessor");
        _broken = true;
    }
    // After a gap, the missing frames get this frame's step as well, which keeps indexes matched
    // to frames; Finish returns nothing for such a round anyway.
    _round.frameTimes.resize(frame + 1, Time::unscaledDeltaTime());
}

// A window resized before this frame's tick: the size goes in ahead of the
// frame's inputs from after physics, where the stage would have met it.
void ReplayRecorder::NoteScreen() {
    using Replay::Input;
    int w = Screen::width(), h = Screen::height();
    if (w == _width && h == _height) return;
    uint32_t frame = uint32_t(Time::frameCount() - _startFrame);
    auto at = _round.events.end();
    while (at != _round.events.begin() && (at - 1)->frame == frame && (at - 1)->afterPhysics) --at;
    // Marked as before physics, so it must stand ahead of this frame's later events or the player
    // would report inputs out of order. insert invalidates iterators, so the width's place is
    // taken from its result.
    if (h != _height) at = _round.events.insert(at, {frame, false, Input::ScreenHeight, float(h)}) + 1;
    if (w != _width) _round.events.insert(at, {frame, false, Input::ScreenWidth, float(w)});
    _width = w, _height = h;
}

void ReplayRecorder::Note(Replay::Input input, float value) {
    if (!_active) return;
    Frame();  // the screen first, should it have changed
    _round.events.push_back({uint32_t(Time::frameCount() - _startFrame),
                             Physics2D::simulatedFrame() == Time::frameCount(), input, value});
}

void ReplayRecorder::SetChanges(int32_t changes) {
    // Must fit one byte: 300 becomes 255 and -2 becomes 0.
    _round.changes = uint8_t(std::clamp(changes, 0, 255));
}

std::vector<uint8_t> ReplayRecorder::Finish(uint32_t score) {
    if (!_active) return {};
    // Adds the closing frame's step if it is not in yet, as the player expects the round to end in
    // the last recorded frame.
    Frame();
    _active = false;
    _round.score = score;
    if (_broken) return {};
    std::vector<uint8_t> file = Replay::Encode(_round);
    // An empty result means there is no replay to keep, here as well as for a broken or inactive
    // recording.
    if (file.size() > Replay::MAX_FILE_BYTES) {
        Debug::LogWarning("replay: " + std::to_string(file.size()) + " bytes is over the bound; none kept");
        return {};
    }
    return file;
}
