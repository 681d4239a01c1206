#!/usr/bin/python3
# Writes the generated part of the seed corpora (fuzz/corpus/<target>/seed_*)
# from the forms the tests use. Inputs kept after a finding are named
# "regression_*" and are never written here.
import gzip, json, os, struct, subprocess, sys

from seed_corpus import put

def zstd(data):
    return subprocess.run(["zstd", "-q", "-c"], input=data, check=True, capture_output=True).stdout

item = {"path": "/p/v.mp4", "name": "v.mp4", "mime": "video/mp4", "kind": "video",
        "takenAt": "2024-05-01T10:20:30.123456Z", "words": [{"start": 1, "end": 2500, "text": "hello"}],
        "pairId": "pair", "side": "front"}
photo = {"path": "/p/Kelvo 1.jpg", "name": "Kelvo 1.jpg", "mime": "image/jpeg", "kind": "photo",
         "takenAt": "2024-05-01T10:20:30.123Z"}
entry = {"bin": "@BIN@/1700000000000000_a.jpg", "from": "/p/a.jpg", "at": "2024-01-31T14:23:05.123", "folder": False}
folder_entry = {"bin": "@BIN@/1700000000000001_b", "from": "/p/b", "at": "2024-01-31T14:23:05.123456", "folder": True,
                "extra": {"cameraItem": {"kind": "video"}}}

for name, text in {
    "object": '{"a":1,"b":[true,false,null],"c":{"d":"e"}}',
    "numbers": '[0,-1,1.5,1e308,-0.0,18446744073709551615,-9223372036854775808]',
    "unicode": '["\\u00e9\\ud83d\\ude00","caf\u00e9"]',
}.items():
    put("json_text", name, text)
    put("json_file", name, text)

put("preferences", "typed", json.dumps({"camera.roll": json.dumps([photo]), "kelvo.fold.a": True, "n": 3,
                                        "d": 0.5, "list": ["a", "b"], "keys": ["n"]}))
put("preferences", "not_object", "[1,2]")

index = json.dumps({"count": 3, "frames": [{"t": 0}, {"t": 33}, {"t": 66}]}).encode()
video = b"\x00\x00\x00\x18ftypmp42" + bytes(16)
put("burst_index", "zstd", b"RUZODIREZA1\n" + b"\x01" + struct.pack("<I", len(zstd(index))) + zstd(index) + video)
gz = gzip.compress(index)
put("burst_index", "gzip", b"RUZODIREZA1\n" + b"\x00" + struct.pack("<I", len(gz)) + gz + video)
put("burst_index", "cut", b"RUZODIREZA1\n" + b"\x01" + struct.pack("<I", 4096) + b"\x28\xb5")

put("gunzip", "one", gzip.compress(b"hello"))
put("gunzip", "two_members", gzip.compress(b"hello") + gzip.compress(b" world"))
put("zstd", "frame", zstd(b"hello hello hello"))
put("zstd", "two_frames", zstd(b"hello") + zstd(b"world"))

put("ffmpeg_progress", "blocks", "\x05frame=1\nout_time_us=N/A\nout_time_us=1234999\nprogress=continue\n"
    "out_time_us=2000000\nout_time_ms=2500000\nprogress=end\n")

put("media_info", "video", json.dumps({"streams": [{"codec_type": "video", "width": 640, "height": 480,
    "side_data_list": [{"rotation": -90}], "tags": {"rotate": "90"}},
    {"codec_type": "audio", "sample_rate": "48000"}], "format": {"duration": "2.500000"}}))
put("media_info", "audio", json.dumps({"streams": [{"codec_type": "audio", "sample_rate": "16000"}],
    "format": {"duration": "N/A"}}))

# A recording written live: no length of the whole, its streams' own.
put("media_info", "no_length", json.dumps({"format": {"duration": "N/A"}, "streams": [
    {"codec_type": "video", "duration": "2.000000"}, {"codec_type": "audio", "duration": "2.500000"}]}))

put("caption_marker", "encoder", "mpeg4\n")
put("caption_marker", "decoder", "  sw  ")

put("timed_words", "list", '[{"start":1,"end":2,"text":"a"},5,{"start":1,"end":2}]')
put("timed_words", "one", '{"start":2,"end":3,"text":"a","speaker":"me"}')

put("trash_bin", "intact", json.dumps([entry, folder_entry]))
put("trash_bin", "foreign", json.dumps([{"bin": "/elsewhere/1_a.jpg", "from": "/p/a.jpg", "at": "2024-01-31T14:23:05"}]))
put("trash_bin", "not_list", '{"bin":1}')
put("trash_entry", "file", json.dumps(entry))
put("trash_entry", "folder", json.dumps(folder_entry))
put("trash_entry", "zone", '{"bin":"b","from":"f","at":"2024-01-31T16:23:05.000250+02:00","folder":true}')

put("camera_roll", "list", json.dumps([item, photo, {"path": 3}]))
put("camera_roll", "trashed", json.dumps({"cameraItem": item, "addOnRestore": True}))

put("camera_settings", "folders", json.dumps({"/p/a": "photos", "/p/b": 3}))
put("camera_settings", "snapshot", json.dumps({"external": False, "afterPhoto": "review", "sortBy": "name",
    "photoFolder": "/p", "folders": {"/p": "x"}, "hidden": {"id1": "user", "id2": "nobody"}, "kept": ["a", "a", 1]}))

put("video_lengths", "lengths", json.dumps({"/p/a.mp4": 2500, "/p/b.mp4": 1.5, "/p/c.mp4": "x"}))
put("video_lengths", "stamped", json.dumps({"/p/a.mp4": {"length": 2500, "stamp": "4589_1700000000000"},
    "/p/b.mp4": {"length": "1", "stamp": "1_2"}, "/p/c.mp4": {"length": 3}, "/p/d.mp4": 7}))
put("recording_session", "session", json.dumps({"startedAt": "2024-05-01T10:20:30.123456"}))
put("recording_session", "number", '{"startedAt": 17}')

put("remembered_screens", "screens", json.dumps([{"s": "open", "path": "/p/a.jpg"}, {"s": "filter"}, 3]))

put("face_look", "look", json.dumps({"filters": ["googly", "partyHat", "nope", 3], "lip": 4290910299, "strength": 0.6}))
put("face_look", "odd", '{"filters": "crown", "lip": -1, "strength": 7}')
put("camera_filters", "filters", json.dumps({"months": [202403, "202404", 2.5], "folders": ["roll"], "places": ["", "40.44,-79.98"], "dualOnly": True}))
put("search_forms", "state", json.dumps({"query": " red car ", "kinds": ["video", "photo", "audio", 3],
                                         "filters": {"months": [202403], "places": [""]}}))
put("search_forms", "saved", json.dumps([{"name": "Cars", "query": "car", "kinds": ["photo"], "filters": {},
                                          "sortBy": "size", "ascending": True}, 7, {"query": 12, "sortBy": "x"}]))
