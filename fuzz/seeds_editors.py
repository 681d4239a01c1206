#!/usr/bin/python3
# Writes the generated seed corpora (fuzz/corpus/<target>/seed_*) of the
# editors' and photo search's readers from the forms their tests use.
# Inputs kept after a finding are named "regression_*" and are never
# written here.
import io, json, os, sqlite3, struct, tempfile, wave

from seed_corpus import put

def database(statements):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "made.db")
        db = sqlite3.connect(path)
        for statement in statements:
            db.execute(statement)
        db.commit()
        db.close()
        with open(path, "rb") as f:
            return f.read()

# The tokenizer file: a vocabulary and merges in both stored forms.
vocab = {"a</w>": 1, "dog</w>": 2, "!</w>": 3, "d": 4, "do": 5, "o": 6, "g</w>": 7, "i": 14, "t</w>": 15,
         "it</w>": 12, "'": 16, "s</w>": 17, "'s</w>": 13, "\u00c3": 21, "\u00a9</w>": 22, "bb</w>": 30.7}
put("clip_tokenizer", "both_merges", json.dumps({"version": "1.0", "model": {"type": "BPE", "vocab": vocab,
    "merges": ["d o", ["do", "g</w>"], "i t</w>", ["'", "s</w>"], 42]}}))
put("clip_tokenizer", "no_model", json.dumps({"version": "1.0"}))

# The photo index: the current schema with a row of each state, and the
# first schema (no place column).
photos = ("CREATE TABLE photos (rowid INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, uri TEXT NOT NULL, "
          "source TEXT NOT NULL, kind INTEGER NOT NULL, taken INTEGER NOT NULL, modified INTEGER NOT NULL, "
          "name TEXT NOT NULL DEFAULT '', folder TEXT NOT NULL DEFAULT '', width INTEGER NOT NULL DEFAULT 0, "
          "height INTEGER NOT NULL DEFAULT 0, seen INTEGER NOT NULL DEFAULT 0, failed INTEGER NOT NULL DEFAULT 0, "
          "seq INTEGER, scale REAL, code BLOB, vec BLOB{})")
rows = ["INSERT INTO photos (key, uri, source, kind, taken, modified, seen, seq, scale, vec{}) VALUES "
        "('/p/a.jpg', 'file:///p/a.jpg', '/p', 0, 1700000000000, 1700000000000, 1, 1, 0.5, x'00010203'{})",
        "INSERT INTO photos (key, uri, source, kind, taken, modified, seen, failed) VALUES "
        "('/p/b.mp4', 'file:///p/b.mp4', '/p', 1, 1700000001000, 1700000001000, 1, 1)"]
put("photo_index", "current", database([photos.format(", place TEXT"), rows[0].format(", place", ", '48.8566,2.3522'"),
    rows[1], "CREATE INDEX photos_seq ON photos (seq) WHERE seq IS NOT NULL", "PRAGMA user_version = 2"]))
put("photo_index", "first_schema", database([photos.format(""), rows[0].format("", ""), "PRAGMA user_version = 1"]))

# A JPEG head with an EXIF block: orientation, size and the GPS position.
def exif_jpeg(little=True, south=False):
    e = "<" if little else ">"
    entries0 = [(0x0112, 3, 1, struct.pack(e + "HH", 6, 0)), (0x8825, 4, 1, None)]
    gps = [(1, 2, 2, b"S\0" if south else b"N\0"), (2, 5, 3, None), (3, 2, 2, b"E\0"), (4, 5, 3, None)]
    ifd0_at = 8
    gps_at = ifd0_at + 2 + 12 * len(entries0) + 4
    values_at = gps_at + 2 + 12 * len(gps) + 4
    lat = struct.pack(e + "IIIIII", 48, 1, 51, 1, 2376, 100)
    lon = struct.pack(e + "IIIIII", 2, 1, 21, 1, 792, 100)
    tiff = (b"II*\0" if little else b"MM\0*") + struct.pack(e + "I", ifd0_at)
    tiff += struct.pack(e + "H", len(entries0))
    for tag, kind, count, value in entries0:
        tiff += struct.pack(e + "HHI", tag, kind, count) + (value if value else struct.pack(e + "I", gps_at))
    tiff += struct.pack(e + "I", 0) + struct.pack(e + "H", len(gps))
    offsets = {2: values_at, 4: values_at + 24}
    for tag, kind, count, value in gps:
        tiff += struct.pack(e + "HHI", tag, kind, count) + (value + b"\0\0" if value else struct.pack(e + "I", offsets[tag]))
    tiff += struct.pack(e + "I", 0) + lat + lon
    block = b"Exif\0\0" + tiff
    return b"\xff\xd8\xff\xe1" + struct.pack(">H", len(block) + 2) + block + b"\xff\xd9"

put("jpeg_places", "gps_intel", exif_jpeg())
put("jpeg_places", "gps_motorola_south", exif_jpeg(False, True))
put("exif_carry", "gps_orientation", exif_jpeg())
put("exif_carry", "motorola", exif_jpeg(False))

# The city list: a manifest, a NUL byte, then the one piece.
cities = database([
    "CREATE TABLE countries (id INTEGER PRIMARY KEY, name TEXT)",
    "CREATE TABLE regions (id INTEGER PRIMARY KEY, country INTEGER, name TEXT)",
    "CREATE TABLE places (cell INTEGER, dlat INTEGER, dlon INTEGER, name TEXT, region INTEGER, size INTEGER)",
    "CREATE INDEX places_cell ON places (cell)",
    "INSERT INTO countries VALUES (1, 'France'), (2, 'Japan')",
    "INSERT INTO regions VALUES (1, 1, '\u00cele-de-France'), (2, 2, 'Kanto'), (3, 7, 'Nowhere')",
    # Paris and Tokyo: the cell of their 0.1-degree square and the rest in 1/10000 degree.
    "INSERT INTO places VALUES (%d, 566, 522, 'Paris', 1, 21), (%d, 895, 917, 'Tokyo', 2, 23)"
    % ((1388) * 3600 + 1823, (1256) * 3600 + 3196)])
manifest = {"version": "1", "bytes": len(cities), "pieces": ["cities.db"]}
put("city_list", "paris_tokyo", json.dumps(manifest).encode() + b"\0" + cities)
put("city_list", "manifest_only", json.dumps({"version": "2", "bytes": 1, "pieces": ["../cities.db"]}))

put("places_cache", "keys", json.dumps({"a": "48.8566,2.3522", "b": "", "c": "c:35.6895,139.6917", "d": "48.8,2.3",
                                        "e": 7, "f": "-0.0000,181.0"}))

# The image editor's history: one stroke and one text, two steps.
stroke = {"id": "s1", "kind": "stroke", "x": 0, "y": 0, "scale": 1, "rotation": 0, "mode": "pen",
          "colour": "#ffff0000", "width": 4, "points": [[1, 2], [3, 4], None, [5, 6]]}
text = {"id": "t1", "kind": "text", "x": 10, "y": 20, "scale": 1.5, "rotation": 0.25, "text": "Hi",
        "align": "center", "colour": "#ff000000", "background": "#80ffffff", "backgroundMode": "colourOnly",
        "fontScale": 1}
tune = {"brightness": 0.1, "contrast": 0, "saturation": -0.5, "warmth": 0, "fade": 1}
none = {key: 0 for key in tune}
history = {"format": "kelvo.image-edit", "version": 1, "position": 1,
    "layers": [stroke, text], "steps": [
        {"crop": None, "turns": 0, "flip": False, "tune": none, "filter": "", "layers": []},
        {"crop": [0, 0, 8, 6], "turns": 1, "flip": True, "tune": tune, "filter": "", "layers": [0, 1]}]}
put("image_history", "two_steps", json.dumps(history))
put("photo_edit_draft", "history_and_paint", json.dumps({"history": history, "paint": [stroke, 3],
                                                          "faces": {"blur": []}}))
put("photo_edit_draft", "paint_not_list", json.dumps({"history": history, "paint": {}}))

put("image_history", "newer", json.dumps({"format": "kelvo.image-edit", "version": 2, "position": 0,
                                          "layers": [], "steps": [{}]}))

# The video editor's project.
video = {"id": 1, "kind": "video", "path": "/v/a.mp4", "name": "a.mp4", "length": 12000, "start": 0, "volume": 1,
         "trimmedTo": 9000, "extendedTo": None, "linked": True, "isStill": False}
sound = {"id": 2, "kind": "audio", "path": "/v/s.mp3", "name": "s.mp3", "length": 5000, "start": 1500, "volume": 0.5,
         "trimmedTo": None, "extendedTo": None, "linked": False, "isStill": False}
overlay = dict(video, id=3, path="/v/p.png", name="p.png", isStill=True, opacity=0.5, layer=1)
put("edit_project", "tracks", json.dumps({"video": video, "audio": [sound, dict(sound, id=4, path="/v/gone.mp3")],
    "overlays": [overlay], "cuts": [[1000, 2000], [5000, 4000]], "ids": 5, "crop": [0.1, 0.1, 0.9, 0.8]}))

# The short-video editor's draft.
put("video_edit_draft", "full", json.dumps({"start": 500, "end": 4000, "mute": True, "mirror": "selfie", "turns": 1,
    "crop": [0.1, 0.2, 0.5, 0.5], "song": "/s/song.mp3", "songName": "Song", "keepSound": False, "songVolume": 0.7,
    "captions": [{"text": "Hello", "color": 4294901760, "boxed": True, "size": 1, "x": 0.5, "y": 0.3}],
    "spoken": [{"start": 0, "end": 900, "text": "hi"}]}))
put("video_edit_draft", "caption_sizes", json.dumps({"captions": [{"text": "Huge", "size": 1e5},
    {"text": "Tiny", "size": -3, "boxed": True}, {"text": "Wide " * 40, "size": 3}]}))

put("video_rotation", "tag", json.dumps({"streams": [{"tags": {"rotate": "90"}}]}))
put("video_rotation", "matrix", json.dumps({"streams": [{"side_data_list": [{"rotation": -90.0}]}]}))

# WAV files: 16-bit mono and stereo, and 8-bit.
def wav(channels, width, frames, rate=16000):
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(bytes((i * 37) & 0xFF for i in range(frames * channels * width)))
    return out.getvalue()

put("sound_wav", "mono", wav(1, 2, 400))
put("sound_wav", "stereo", wav(2, 2, 300, 8000))
put("sound_wav", "eight_bit", wav(1, 1, 100))

put("audio_edit_draft", "work", json.dumps({"work": "/w/a.wav", "clip": "/w/c.wav", "volume": 1.5, "speed": 0.75,
                                            "keepPitch": False, "semitones": -3}))
put("audio_edit_draft", "selection", json.dumps({"work": None, "start": 1.5, "end": 3.25}))
put("audio_edit_draft", "source", json.dumps({"work": "/w/a.wav", "volume": 1,
                                              "source": {"path": "/r/REC 1.m4a", "size": 52311,
                                                         "changed": 1700000000123}}))

put("transcript_journal", "pieces", json.dumps({"pieces": {"0-60000": [{"start": 0, "end": 1200, "text": "hello"}],
                                                           "60000-30000": [], "bad": 3}}))

put("transcript_tidy", "tags", " [MUSIC]  Hello,\n\tworld [laughs] ")

# The device recogniser's reply segments, as its tests give them.
def word(ms, text):
    return {"ms": ms, "text": text}
put("device_transcriber", "nine_words", json.dumps([{"words": [word(i * 200, "w%d" % i) for i in range(10)]}]))
put("device_transcriber", "timed", json.dumps([
    {"startMs": 0, "endMs": 1000, "words": [word(100, " x "), word(900, "")]},
    {"startMs": 2000, "words": [word(2900, "y")]},
    {"startMs": 3000, "endMs": 99999, "text": " tail text "}]))
put("device_transcriber", "untimed_texts", json.dumps([{"text": "ab"}, {"text": "cdefgh"}, "not a map"]))
put("device_transcriber", "untimed_words", json.dumps([
    {"words": [word(100, "p"), 5, {"text": "q"}]},
    {"text": "ignored while there are words", "words": [word(500, "r")]}]))
put("device_transcriber", "wrong_types", json.dumps([{"text": 5}, {"words": "w"}]))

# The recogniser's WAV files: the one format it takes, others it turns
# away, an extensible header and a file cut short.
put("pcm_wav", "mono_16k", wav(1, 2, 800))
put("pcm_wav", "mono_44k", wav(1, 2, 400, 44100))
put("pcm_wav", "stereo_16k", wav(2, 2, 400))
mono = wav(1, 2, 800)
put("pcm_wav", "cut", mono[:len(mono) - 101])
extensible = (b"RIFF" + struct.pack("<I", 4 + 8 + 40 + 8 + 64) + b"WAVE" + b"fmt " + struct.pack("<I", 40)
              + struct.pack("<HHIIHHHHI", 0xFFFE, 1, 16000, 32000, 2, 16, 22, 16, 4)
              + struct.pack("<H", 1) + b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"
              + b"data" + struct.pack("<I", 64) + bytes(range(64)))
put("pcm_wav", "extensible", extensible)

# WAV files past 4 GiB as their writers leave them, cut to their heads: a
# RIFF writer's 0xFFFFFFFF sizes, and RF64 with its 64-bit sizes in "ds64"
# (one claiming more than the file holds).
def rf64(channels, rate, body, data_size):
    return (b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + b"ds64" + struct.pack("<IQQQI", 28, 0, data_size, 0, 0)
            + b"fmt " + struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * channels * 2, channels * 2, 16)
            + b"data" + struct.pack("<I", 0xFFFFFFFF) + body)
def unsized(channels, rate, body):
    return (b"RIFF" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE"
            + b"fmt " + struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * channels * 2, channels * 2, 16)
            + b"data" + struct.pack("<I", 0xFFFFFFFF) + body)
put("pcm_wav", "rf64", rf64(1, 16000, bytes(range(64)), 64))
put("pcm_wav", "rf64_claims_more", rf64(1, 16000, bytes(range(64)), 1 << 33))
put("pcm_wav", "unsized", unsized(1, 16000, bytes(range(64))))
put("sound_wav", "unsized", unsized(2, 44100, bytes(range(64))))
put("sound_wav", "rf64_claims_more", rf64(2, 44100, bytes(range(64)), 1 << 33))
put("wav_copy", "unsized", unsized(2, 44100, bytes(range(64))))

# FFmpeg's log lines around a file's length.
put("ffmpeg_duration", "two_lines", "Input #0, wav\n  Duration: 00:01:10.02, bitrate: 256 kb/s\n"
    "  Duration: 01:00:00.5\n  Duration: 00:00:03.00\n")
put("ffmpeg_duration", "whole_seconds", "  Duration: 00:00:07, start")
put("ffmpeg_duration", "no_length", "  Duration: N/A, bitrate: N/A\n  Duration: 00:00:00.00, start: 0\n")

# FFmpeg's log with each line's level, a file's name among them.
put("ffmpeg_log", "levels", "[info] Input #0, mov, from 'file:/c/No space left on device.mp4':\n"
    "[info]     title           : Error writing\n"
    "[mp4 @ 0x55d0c8e0] [error] Error writing trailer of /o.mp4: No space left on device\n"
    "[aost#0:0 @ 0x1] [mp4 @ 0x2] [fatal] File too large\n[info] Conversion failed!\n")
put("ffmpeg_log", "untagged", "No space left on device\n[unknown] [\n[error]\n")
