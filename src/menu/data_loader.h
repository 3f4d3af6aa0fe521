#pragma once
// Moves every stored value into the running game: the music and effect
// players' mute and volume, and the records of CommonDataMng. Stateless; make
// a new one for every load.
//
// It lives above core because it drives the audio managers; the home screen
// is its caller (start-up and after deleting all data).

class DataLoader {
public:
    // A stored volume of 0 (or none) plays at this, while the volume before
    // muting stays 0.
    static constexpr float DEFAULT_VOLUME = 0.5f;

    // Needs BGMManager and SEManager initialised (a missing one is skipped
    // with a log line) and CommonDataMng registered (else nothing is loaded).
    void Load();

    // Counts this start-up as a login (same day keeps the count, the next day
    // adds one, any other gap starts again at 1) and stores the unlock record.
    // Once per run, after Load; not after deleting all data, which must leave
    // the store empty until the next real write.
    void CountLogin();
};
