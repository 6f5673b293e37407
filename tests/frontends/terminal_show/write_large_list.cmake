# A playlist of COUNT entries (COUNT even), the tones and the chord of the
# test music in turn, written to OUTPUT: the large list the show's key
# flood is tried on. Run by the build once per build tree (cmake -P).
math(EXPR pairs "${COUNT} / 2")
string(REPEAT "${MUSIC_DIR}/steady_tones.ogg\n${MUSIC_DIR}/beating_chord.ogg\n" ${pairs} entries)
file(WRITE "${OUTPUT}" "${entries}")
