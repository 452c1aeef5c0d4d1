#pragma once

// A tone of the given pitch and length: the PC speaker where the console allows it, otherwise the
// desktop's bell.
void Beep(int frequencyHz, int durationMs);
