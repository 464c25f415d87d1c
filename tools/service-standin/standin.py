#!/usr/bin/env python3
"""A local stand-in for the maker's online service, for tests and for running the product
without the real service. Python 3 standard library only.

It answers every endpoint the client calls (form-field POSTs answered in JSON) from a small
catalogue it makes up at start: a signed-up user, presets and preset packs, audio clips and
audio packs, news, an offer and installer versions. The files behind its links are generated
too: presets (".fx" files holding a real binary state), WAV clips, PNG pictures and zip content
packs. Purchases take the user's credit; uploads are kept in memory.

It listens on 127.0.0.1 only. Control endpoints under "_control/" let tests read the requests
it received and make it misbehave:

  GET  _control/requests    every request so far: method, path, raw body, fields, files
  GET  _control/stats       the largest number of file downloads served at once
  POST _control/reset       forget requests, misbehaviour and purchases
  POST _control/misbehave   path=<endpoint path, or a prefix ending in "*">
                            mode=slow|drop|html|truncated|huge|empty|status|reply|redirect
                            delay_ms=<for slow>  status=<for status and redirect>
                            body=<for reply>  body_hex=<for reply: its bytes, in hex>
                            location=<for redirect; none when empty>
                            times=<count, -1 always>
                            a path with no file of its own answers a GET by a reply or
                            redirect rule (a redirect's target, for instance)
  POST _control/user        id=<user id> balance=<credit>
  POST _control/clip        id=<clip id> file=<a file on this machine> producer_id=<default 1>
                            a clip known by that id and by the file's name, whose link (under the
                            producer's "Lumenara Synth" media folder) serves that file's bytes

Usage: standin.py [--port N] [--port-file FILE] [--exit-with-parent]
"""

import argparse
import hashlib
import io
import json
import math
import os
import re
import struct
import sys
import threading
import time
import urllib.parse
import wave
import zipfile
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PRODUCT = "Lumenara Synth"
PAGE_SIZE = 10


# ---------------------------------------------------------------------------------------------
# Files the links lead to

def png_bytes(width, height, rgb):
    """A plain PNG of one colour with a darker diagonal, so a picture has a direction."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            if abs(x * height - y * width) < max(width, height):
                rows += bytes(c // 2 for c in rgb)
            else:
                rows += bytes(rgb)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def wav_bytes(frequency, seconds=0.5, rate=44100):
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = bytearray()
        for i in range(int(seconds * rate)):
            frames += struct.pack("<h", int(12000 * math.sin(2 * math.pi * frequency * i / rate)))
        w.writeframes(bytes(frames))
    return out.getvalue()


def compressed_int(value):
    magnitude = abs(value)
    data = bytearray()
    while magnitude > 0:
        data.append(magnitude & 0xff)
        magnitude >>= 8
    return bytes([len(data) | (0x80 if value < 0 else 0)]) + bytes(data)


def value_tree(type_name, properties):
    """A value tree in JUCE's binary form (ValueTree::writeToStream) with int and text
    properties and no children."""
    out = bytearray(type_name.encode() + b"\0")
    out += compressed_int(len(properties))
    for name, value in properties:
        out += name.encode() + b"\0"
        if isinstance(value, int):
            out += compressed_int(5) + bytes([1]) + struct.pack("<i", value)
        else:
            text = str(value).encode() + b"\0"
            out += compressed_int(len(text) + 1) + bytes([5]) + text
    out += compressed_int(0)
    return bytes(out)


def xml_attribute(text):
    return (str(text).replace("&", "&amp;").replace("\"", "&quot;")
            .replace("<", "&lt;").replace(">", "&gt;"))


def preset_file(preset):
    """A ".fx" preset: the XML of a "Preset" tree whose "state" is a binary state in hex."""
    state = value_tree("LumenaraSynth", [("numOfMods", 4), ("loaded_preset", preset["name"])])
    attributes = {
        "name": preset["name"], "preset_name": preset["name"], "product_name": PRODUCT,
        "product_version": "9.09", "pack": preset["pack"], "id": preset["id"],
        "state": " ".join("%02x" % b for b in state),
    }
    text = " ".join('%s="%s"' % (k, xml_attribute(v)) for k, v in attributes.items())
    return ('<?xml version="1.0" encoding="UTF-8"?>\n\n<Preset %s/>\n' % text).encode()


def zip_bytes(entries):
    """entries: (name, bytes) pairs; bytes None makes the name a symbolic link to "/etc"."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            if data is None:
                info = zipfile.ZipInfo(name)
                info.create_system = 3
                info.external_attr = (0o120777 << 16)
                z.writestr(info, "/etc")
            else:
                z.writestr(name, data)
    return out.getvalue()


# ---------------------------------------------------------------------------------------------
# The catalogue

class Catalogue:
    def __init__(self, base):
        self.base = base
        self.lock = threading.Lock()
        self.reset()

    def media(self, path):
        return self.base + "API/Media/" + urllib.parse.quote(path)

    def reset(self):
        with self.lock:
            self.users = {
                7: {"id": 7, "userId": 7, "email": "ann@example.org", "name": "Ann Example",
                    "user_name": "ann", "balance": 20.0, "headline": "Sound designer",
                    "url": "https://example.org/ann",
                    "profile_image": self.media("images/blue_80x80.png")},
            }
            self.passwords = {7: "correct horse"}
            self.owned = {7: {"presets": set(), "preset_packs": set(), "clips": set(), "audio_packs": set()}}
            self.next_id = 5000

            self.preset_packs = {
                101: {"id": 101, "name": "Night Pack", "plugin": PRODUCT, "price": 9.5,
                      "image": self.media("images/blue_200x100.png")},
                102: {"id": 102, "name": "Day Pack", "plugin": PRODUCT, "price": 9.5,
                      "image": self.media("images/white_200x100.png")},
                103: {"id": 103, "name": "Four Pack", "plugin": PRODUCT, "price": 4.0,
                      "image": self.media("images/red_200x100.png")},
            }
            self.presets = {}
            for i in range(1, 26):
                pack = self.preset_packs[101 if i <= 12 else 102]
                name = "Standin Preset %02d" % i
                self.presets[i] = {
                    "id": i, "name": name, "preset_name": name, "pack": pack["name"], "pack_id": pack["id"],
                    "product_name": PRODUCT, "price": 1.5, "asset_id": 1000 + i,
                    "download_link": self.base + "presets/download_preset/?" + urllib.parse.urlencode(
                        {"preset_name": name, "product_name": PRODUCT}, quote_via=urllib.parse.quote),
                    "preview_link": self.media("1/%s/previews/%s_p.mp3" % (PRODUCT, name)),
                }

            # A small pack for whole-pack downloads: three presets of its own, one without an
            # asset and one whose asset is a sample bank, and in its list a fourth name that
            # the service places in another pack.
            for i, asset in ((26, 1001), (27, -1), (28, 2001)):
                name = "Four Preset %d" % (i - 25)
                self.presets[i] = {
                    "id": i, "name": name, "preset_name": name, "pack": "Four Pack", "pack_id": 103,
                    "product_name": PRODUCT, "price": 1.0, "asset_id": asset,
                    "download_link": self.base + "presets/download_preset/?" + urllib.parse.urlencode(
                        {"preset_name": name, "product_name": PRODUCT}, quote_via=urllib.parse.quote),
                }
            self.pack_listings = {103: ["Four Preset 1", "Four Preset 2", "Standin Preset 01", "Four Preset 3"]}

            self.audio_packs = {
                201: {"id": 201, "name": "Drum Pack", "pack_name": "Drum Pack", "price": 5.0, "loops": 12,
                      "samples": 13, "artwork_link": self.media("images/red_120x120.png"),
                      "producer_image": self.media("images/green_40x40.png")},
                202: {"id": 202, "name": "Bass Pack", "pack_name": "Bass Pack", "price": 5.0, "loops": 13,
                      "samples": 12, "artwork_link": self.media("images/green_120x120.png"),
                      "producer_image": self.media("images/green_40x40.png")},
            }
            self.clips = {}
            for i in range(1, 26):
                pack = self.audio_packs[201 if i <= 12 else 202]
                stem = "Loop %02d" % i
                self.clips[1000 + i] = {
                    "id": 1000 + i, "title": stem, "artist": "Standin Artist", "bpm": 90 + i, "key": "C",
                    "length": 0.5, "price": 0.5, "owned": 0, "pack_id": pack["id"], "pack": pack["name"],
                    "description": "A sine loop at %d Hz" % (200 + 10 * i), "audio_file": stem + ".wav",
                    "download_link": self.media("1/%s/clips/%s.wav" % (PRODUCT, stem)),
                    "preview_link": self.media("1/%s/clips/%s_p.mp3" % (PRODUCT, stem)),
                    "thumb_link": self.media("images/white_32x32.png"),
                }
            # Clips that belong to presets only: looked up by id, never found by a search.
            self.asset_clips = {
                2001: {"id": 2001, "title": "Four Bank", "artist": "Standin Artist", "length": 0.5,
                       "price": 0.0, "owned": 0, "audio_file": "Four Bank_sample.flac",
                       "download_link": self.media("1/%s/banks/Four Bank_sample.flac" % PRODUCT)},
            }
            # Clips a test adds (_control/clip), and the files of this machine their links serve.
            self.served_clips = {}
            self.served_files = {}
            self.uploads = []
            self.profile_images = {}
            self.pack_images = {}

    # -- lookups ------------------------------------------------------------------------------

    def user_by(self, key, value):
        for user in self.users.values():
            if str(user.get(key, "")).lower() == str(value).lower():
                return user
        return None

    def public_user(self, user):
        return dict(user)

    def clip_view(self, clip, email):
        user = self.user_by("email", email) if email else None
        view = dict(clip)
        if user and clip["id"] in self.owned[user["id"]]["clips"]:
            view["owned"] = 1
        return view

    def preset_view(self, preset, email):
        user = self.user_by("email", email) if email else None
        view = dict(preset)
        view["owned"] = 1 if user and preset["id"] in self.owned[user["id"]]["presets"] else 0
        return view

    def new_id(self):
        self.next_id += 1
        return self.next_id


def page_of(items, page_text):
    pages = max(1, math.ceil(len(items) / PAGE_SIZE))
    try:
        page = min(max(1, int(page_text or 1)), pages)
    except ValueError:
        page = 1
    return items[(page - 1) * PAGE_SIZE: page * PAGE_SIZE], {"page": page, "pages": pages}


def matches(text, *values):
    text = (text or "").lower()
    return not text or any(text in str(v).lower() for v in values)


# ---------------------------------------------------------------------------------------------
# The endpoints: each takes (catalogue, fields, files) and returns a JSON-able value

def login(cat, f, files):
    user = cat.user_by("email", f.get("email")) or cat.user_by("user_name", f.get("email"))
    if user is None or cat.passwords.get(user["id"]) != f.get("password"):
        return {"error_message": "Wrong e-mail or password"}
    return cat.public_user(user)


def register(cat, f, files):
    if not f.get("email") or not f.get("password"):
        return {"error_message": "E-mail and password are needed"}
    if cat.user_by("email", f["email"]):
        return {"error_message": "That e-mail is already registered"}
    uid = cat.new_id()
    cat.users[uid] = {"id": uid, "userId": uid, "email": f["email"], "user_name": f.get("user_name", ""),
                      "name": f.get("user_name", ""), "balance": 0.0}
    cat.passwords[uid] = f["password"]
    cat.owned[uid] = {"presets": set(), "preset_packs": set(), "clips": set(), "audio_packs": set()}
    return cat.public_user(cat.users[uid])


def user_info(cat, f, files):
    user = None
    if "user_id" in f:
        user = cat.users.get(int(f["user_id"] or 0))
    elif "user_email" in f:
        user = cat.user_by("email", f["user_email"])
    elif "user_name" in f:
        user = cat.user_by("user_name", f["user_name"])
    return cat.public_user(user) if user else {"error_message": "Unknown user"}


def set_user_info(cat, f, files):
    user = cat.user_by("email", f.get("user_email"))
    if user is None:
        return {"error_message": "Unknown user"}
    for key in ("name", "headline", "url"):
        if key in f:
            user[key] = f[key]
    return {"status": "ok"}


def upload_profile_image(cat, f, files):
    image = files.get("profile_image")
    if not image or not image["data"]:
        return {"errorMessage": "No picture came with the request"}
    user = cat.user_by("email", f.get("user_email"))
    if user is not None:
        # Each upload gets an address of its own, so clients fetch the new picture.
        name = "profiles/%d_%d.jpeg" % (user["id"], len(cat.profile_images) + 1)
        cat.profile_images[name] = image["data"]
        user["profile_image"] = cat.media(name)
    return {"status": "ok"}


def pack_update(catalogue_key, image_key):
    """A staff upload of a pack's picture: kept under an address of its own (so clients fetch
    the new one), which the pack's information then gives."""
    def handler(cat, f, files):
        try:
            pack = getattr(cat, catalogue_key).get(int(f.get("id", "")))
        except ValueError:
            pack = None
        if pack is None:
            return {"error_message": "No such pack"}
        image = files.get("pack_image")
        if not image or not image["data"]:
            return {"error_message": "No picture came with the request"}
        extension = os.path.splitext(image["filename"])[1].lower()
        if extension not in (".png", ".jpg", ".jpeg"):
            return {"error_message": "Not a picture"}
        name = "packs/images/%d_%d%s" % (pack["id"], len(cat.pack_images) + 1, extension)
        cat.pack_images[name] = (image["data"], "image/png" if extension == ".png" else "image/jpeg")
        pack[image_key] = cat.media(name)
        return {"status": "ok", "id": pack["id"], image_key: pack[image_key]}
    return handler


def purchases(cat, f, files):
    user = cat.user_by("email", f.get("email"))
    if user is None:
        return {"purchases": []}
    owned = cat.owned[user["id"]]
    return {"purchases": [{"kind": k, "id": i} for k in sorted(owned) for i in sorted(owned[k])]}


def ad(cat, f, files):
    return {"image_url": cat.media("images/green_300x100.png"), "download_link": cat.media("packs/night-pack.zip"),
            "view_link": "https://example.org/offer", "headline": "Night Pack, half price"}


def news(cat, f, files):
    return [
        {"news_image": cat.media("images/blue_300x120.png"), "headline": "Night Pack is out",
         "body": "Twelve presets for late sessions.", "action": "Install",
         "action_url": cat.media("packs/night-pack.zip")},
        {"news_image": cat.media("images/red_300x120.png"), "headline": "Version 9.1",
         "body": "Faster sample banks.", "action": "Read more", "action_url": "https://example.org/news/9.1"},
    ]


def versions(cat, f, files):
    return [{"product": PRODUCT, "version": "9.1", "download": cat.base + "downloads/LumenaraSynth-9.1.pkg"}]


def producer_info(cat, f, files):
    return {"id": int(f.get("id") or 0), "label_name": "Standin Records", "name": "Standin Artist",
            "headline": "Loops and one-shots", "url": "https://example.org/standin", "userId": 7}


def search_audio(cat, f, files):
    clips = list(cat.clips.values())
    if f.get("pack_id"):
        clips = [c for c in clips if str(c["pack_id"]) == f["pack_id"]]
    elif f.get("pack"):
        clips = [c for c in clips if str(c["pack_id"]) == f["pack"]]
    elif f.get("pack_name"):
        clips = [c for c in clips if c["pack"].lower() == f["pack_name"].lower()]
    clips = [c for c in clips if matches(f.get("search"), c["title"], c["artist"], c["pack"])]
    if f.get("bpm_low"):
        clips = [c for c in clips if c["bpm"] >= float(f["bpm_low"])]
    if f.get("bpm_high"):
        clips = [c for c in clips if c["bpm"] <= float(f["bpm_high"])]
    shown, pagination = page_of(clips, f.get("page"))
    packs = [p for p in cat.audio_packs.values() if matches(f.get("search"), p["name"])]
    return {"clips": [cat.clip_view(c, f.get("email")) for c in shown], "packs": packs,
            "searchtype": "clips", "pagination": pagination}


def search_audio_packs(cat, f, files):
    packs = [p for p in cat.audio_packs.values() if matches(f.get("search"), p["name"])]
    shown, pagination = page_of(packs, f.get("page"))
    return {"packs": shown, "pagination": pagination}


def get_presets(cat, f, files):
    presets = [p for p in cat.presets.values() if not f.get("product_name") or p["product_name"] == f["product_name"]]
    if f.get("pack_id"):
        presets = [p for p in presets if str(p["pack_id"]) == f["pack_id"]]
    presets = [p for p in presets if matches(f.get("search"), p["name"], p["pack"])]
    views = [cat.preset_view(p, f.get("user_email")) for p in presets]
    if f.get("owned_only") == "1":
        views = [v for v in views if v["owned"]]
    shown, pagination = page_of(views, f.get("page"))
    reply = {"presets": shown, "clips": [], "pagination": pagination}
    if f.get("pack_id") and int(f["pack_id"]) in cat.preset_packs:
        reply["pack"] = cat.preset_packs[int(f["pack_id"])]
    return reply


def search_preset_packs(cat, f, files):
    packs = [p for p in cat.preset_packs.values() if matches(f.get("search"), p["name"])]
    shown, pagination = page_of(packs, f.get("page"))
    return {"packs": shown, "pagination": pagination}


def list_packs(cat, f, files):
    return {"packs": [{"id": p["id"], "name": p["name"]} for p in cat.preset_packs.values()
                      if p["plugin"] == f.get("product", PRODUCT)]}


def get_preset(cat, f, files):
    preset = None
    if f.get("preset_id"):
        preset = cat.presets.get(int(f["preset_id"]))
    else:
        for p in cat.presets.values():
            if p["name"].lower() == f.get("preset_name", "").lower() and p["product_name"] == f.get("product_name"):
                preset = p
    if preset is None:
        return {"error_message": "No such preset"}
    # The client reads the reply's first child: a one-element array keeps the order.
    return [cat.preset_view(preset, f.get("user_email"))]


def upload_preset(cat, f, files):
    if "preset_file" not in files:
        return {"error_message": "No preset file came with the request"}
    pid = cat.new_id()
    cat.uploads.append({"kind": "preset", "id": pid, "fields": f, "bytes": len(files["preset_file"]["data"])})
    return {"id": pid, "status": "ok"}


def get_pack(cat, f, files):
    pack = None
    if f.get("id"):
        pack = cat.preset_packs.get(int(f["id"]))
    else:
        pack = next((p for p in cat.preset_packs.values()
                     if p["name"] == f.get("pack_name") and p["plugin"] == f.get("product_name")), None)
    if pack is None:
        return {"error_message": "No such pack"}
    reply = dict(pack)
    reply["presets"] = cat.pack_listings.get(pack["id"],
                                             [p["name"] for p in cat.presets.values() if p["pack_id"] == pack["id"]])
    return reply


def audio_pack_info(cat, f, files):
    pack = cat.audio_packs.get(int(f["id"])) if f.get("id") else next(
        (p for p in cat.audio_packs.values() if p["name"] == f.get("name")), None)
    return dict(pack) if pack else {"error_message": "No such pack"}


def audio_info(cat, f, files):
    clip = None
    if f.get("id"):
        clip = cat.clips.get(int(f["id"])) or cat.asset_clips.get(int(f["id"])) or cat.served_clips.get(int(f["id"]))
    else:
        name = f.get("filename") or f.get("file") or ""
        clip = next((c for c in list(cat.clips.values()) + list(cat.served_clips.values())
                     if name in (c["audio_file"], c["title"])), None)
    return cat.clip_view(clip, f.get("email")) if clip else {"error_message": "Clip not found"}


def upload_audio(cat, f, files):
    audio = files.get("audio_file")
    if not audio or not f.get("user_id") or int(f["user_id"]) not in cat.users:
        return {"error_message": "An audio file and a known user are needed"}
    cid = cat.new_id()
    cat.uploads.append({"kind": "audio", "id": cid, "fields": f, "bytes": len(audio["data"])})
    return {"id": cid, "title": f.get("title", "")}


def purchase(kind, catalogue_key, item_field, reply_field=None):
    def handler(cat, f, files):
        try:
            uid, item = int(f.get("user_id", "")), int(f.get(item_field, ""))
        except ValueError:
            return {"error_message": "Bad request"}
        user = cat.users.get(uid)
        items = getattr(cat, catalogue_key)
        if user is None:
            return {"error_message": "Unknown user"}
        if item not in items:
            return {"error_message": "No such item"}
        if item in cat.owned[uid][kind]:
            return {"error_message": "Already Owned"}
        price = float(items[item].get("price", 0))
        if user["balance"] < price:
            return {"error_message": "Not enough credit"}
        user["balance"] = round(user["balance"] - price, 2)
        cat.owned[uid][kind].add(item)
        reply = {"balance": user["balance"]}
        if reply_field:
            reply[reply_field] = item
        return reply
    return handler


def ok(cat, f, files):
    return {"status": "ok"}


ENDPOINTS = {
    "usage/start_session/": ok,
    "crashlogs/report_crash/": lambda cat, f, files: {"status": "received"} if "crash_file" in files
    else {"error_message": "No crash log came with the request"},
    "customer/login/": login,
    "customer/register/": register,
    "customer/get_purchases/": purchases,
    "registration/get_user_info/": user_info,
    "registration/set_user_info/": set_user_info,
    "registration/upload_profile_image/": upload_profile_image,
    "send_error_email/": ok,
    "marketing/get_plugin_ad/": ad,
    "marketing/get_news/": news,
    "updates/get_all_current_versions/": versions,
    "producer/get_producer_info/": producer_info,
    "audioclip/search_audio/": search_audio,
    "pack/search/": search_audio_packs,
    "presets/get_presets/": get_presets,
    "presets/search_packs/": search_preset_packs,
    "presets/list_packs/": list_packs,
    "presets/get_preset/": get_preset,
    "presets/upload_preset/": upload_preset,
    "presets/update/": ok,
    "presets/KZ_asset_purchased/": ok,
    "presets/add_preset_to_pack/": ok,
    "presets/get_pack/": get_pack,
    "presets/delete/": ok,
    "clip/get_pack_info/": audio_pack_info,
    "clip/get_audio_info/": audio_info,
    "audioclip/set_audio_owned/": ok,
    "clip/upload_audio/": upload_audio,
    "clip/set_audio_thumbnail/": ok,
    "presets/purchase/": purchase("presets", "presets", "preset_id", "preset_id"),
    "presets/purchase_pack/": purchase("preset_packs", "preset_packs", "pack_id", "pack_id"),
    "clip/purchase_pack/": purchase("audio_packs", "audio_packs", "pack_id", "pack_id"),
    "clip/purchase/": purchase("clips", "clips", "clip_id", "clip_id"),
    "presets/pack/update/": pack_update("preset_packs", "image"),
    "clips/pack/update/": pack_update("audio_packs", "artwork_link"),
}

COLOURS = {"red": (220, 40, 40), "green": (40, 200, 80), "blue": (40, 80, 220), "white": (245, 245, 245),
           "black": (10, 10, 10), "grey": (128, 128, 128)}


def file_for(cat, path, query):
    """The bytes and MIME type behind a download path, or None."""
    if path == "presets/download_preset/":
        name = query.get("preset_name", "")
        preset = next((p for p in cat.presets.values()
                       if p["name"] == name and p["product_name"] == query.get("product_name")), None)
        return (preset_file(preset), "application/xml") if preset else None
    if path in ("registration/get_profile_image/", "producer/get_producer_image/", "presets/get_pack_image/"):
        return png_bytes(80, 80, COLOURS["green"]), "image/png"
    if path.startswith("downloads/"):
        return b"installer stand-in\n" * 64, "application/octet-stream"
    clip_download = re.fullmatch(r"audioclip/download/(\d+)", path)
    if clip_download:
        # A clip by its number alone (a row that carries no link of its own): the clip's audio.
        clip = cat.clips.get(int(clip_download.group(1)))
        return (wav_bytes(200 + 10 * (clip["id"] - 1000)), "audio/wav") if clip else None
    if not path.startswith("API/Media/"):
        return None

    media = path[len("API/Media/"):]
    if media in cat.served_files:
        with open(cat.served_files[media], "rb") as f:
            return f.read(), "application/octet-stream"
    if media in cat.profile_images:
        return cat.profile_images[media], "image/jpeg"
    if media in cat.pack_images:
        return cat.pack_images[media]
    image = re.fullmatch(r"images/(\w+)_(\d+)x(\d+)\.png", media)
    if image and image.group(1) in COLOURS:
        w, h = min(int(image.group(2)), 2048), min(int(image.group(3)), 2048)
        return png_bytes(w, h, COLOURS[image.group(1)]), "image/png"

    clip = re.fullmatch(r"\d+/[^/]+/clips/Loop (\d+)(_p\.mp3|\.wav)", media)
    if clip:
        # Previews carry WAV data under their ".mp3" name; readers that look at the content
        # open them all the same.
        return wav_bytes(200 + 10 * int(clip.group(1)), 0.25 if clip.group(2) != ".wav" else 0.5), "audio/wav"

    bank = re.fullmatch(r"\d+/[^/]+/banks/[\w ]+_sample\.flac", media)
    if bank:
        # Only the name matters to the client; the bytes are a placeholder, not FLAC audio.
        return b"fLaC stand-in sample bank\n" * 16, "audio/flac"

    preview = re.fullmatch(r"\d+/[^/]+/previews/.+_p\.mp3", media)
    if preview:
        return wav_bytes(330, 0.25), "audio/wav"

    pack = re.fullmatch(r"packs/([\w-]+)\.zip", media)
    if pack:
        return pack_zip(cat, pack.group(1)), "application/zip"
    return None


def pack_zip(cat, name):
    if name == "night-pack":
        entries = [("Presets/%s/Night Pack/%s.fx" % (PRODUCT, p["name"]), preset_file(p))
                   for p in cat.presets.values() if p["pack_id"] == 101][:3]
        entries.append(("Samples/Night Pack/Night Loop.wav", wav_bytes(220)))
        return zip_bytes(entries)

    # Archives no pack may be: each hides one bad entry among good ones.
    good = ("Presets/%s/Evil Pack/Harmless.fx" % PRODUCT, preset_file(cat.presets[1]))
    bad = {
        "evil-parent": ("Presets/../../escaped.txt", b"escaped"),
        "evil-absolute": ("/tmp/lumenara-standin-absolute.txt", b"absolute"),
        "evil-settings": ("Settings/user", b"not the user's data"),
        "evil-crashlog": ("crashLog", b"not a crash log"),
        "evil-library": ("Library/Presets", b"not the library"),
        "evil-link": ("Presets/%s/Evil Pack/link" % PRODUCT, None),
    }.get(name)
    return zip_bytes([good, bad]) if bad else None


# ---------------------------------------------------------------------------------------------
# HTTP

def parse_multipart(body, content_type):
    boundary = re.search(r'boundary="?([^";]+)"?', content_type)
    fields, files = [], {}
    if not boundary:
        return fields, files
    for part in body.split(b"--" + boundary.group(1).encode())[1:]:
        if part.startswith(b"--"):
            break
        head, _, data = part.partition(b"\r\n\r\n")
        if data.endswith(b"\r\n"):
            data = data[:-2]
        headers = head.decode("utf-8", "replace")
        name = re.search(r'name="([^"]*)"', headers)
        filename = re.search(r'filename="([^"]*)"', headers)
        ctype = re.search(r"Content-Type: *([^\r\n]+)", headers, re.IGNORECASE)
        if not name:
            continue
        if filename:
            files[name.group(1)] = {"filename": filename.group(1), "content_type": ctype.group(1) if ctype else "",
                                    "data": data}
        else:
            fields.append((name.group(1), data.decode("utf-8", "replace")))
    return fields, files


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address):
        super().__init__(address, Handler)
        self.catalogue = Catalogue("http://127.0.0.1:%d/" % self.server_address[1])
        self.log = []
        self.log_lock = threading.Lock()
        self.rules = []
        self.downloads_now = 0
        self.downloads_most = 0


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "LumenaraStandin/1.0"

    def log_message(self, fmt, *args):
        pass

    # -- plumbing -----------------------------------------------------------------------------

    def send(self, status, body, ctype="application/json", declared_length=None):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body) if declared_length is None else declared_length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        self.close_connection = True

    def send_redirect(self, status, location):
        self.send_response(status)
        if location:
            self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.flush()
        self.close_connection = True

    def send_json(self, value):
        self.send(200, json.dumps(value).encode())

    def rule_for(self, path, modes=None):
        with self.server.log_lock:
            for rule in self.server.rules:
                pattern = rule["path"]
                hit = pattern == "*" or pattern == path or (pattern.endswith("*") and path.startswith(pattern[:-1]))
                if hit and rule["times"] != 0 and (modes is None or rule["mode"] in modes):
                    if rule["times"] > 0:
                        rule["times"] -= 1
                    return dict(rule)
        return None

    def misbehave(self, rule, body, ctype):
        """Answers as the rule says; returns False when the normal answer should follow."""
        mode = rule["mode"]
        if mode == "slow":
            time.sleep(rule["delay_ms"] / 1000.0)
            return False
        if mode == "drop":
            self.close_connection = True
            try:
                self.connection.shutdown(2)
            except OSError:
                pass
            return True
        if mode == "html":
            self.send(200, b"<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html")
        elif mode == "truncated":
            self.send(200, body[: max(1, len(body) // 2)], ctype, declared_length=len(body) + 1000)
        elif mode == "huge":
            self.send(200, b'{"blob": "' + b"a" * (20 * 1024 * 1024) + b'"}')
        elif mode == "empty":
            self.send(200, b"")
        elif mode == "status":
            self.send(rule["status"], b"<html><body>error</body></html>", "text/html")
        elif mode == "reply":
            self.send(200, bytes.fromhex(rule["body_hex"]) if rule["body_hex"] else rule["body"].encode())
        elif mode == "redirect":
            self.send_redirect(rule["status"], rule["location"])
        return True

    def record(self, method, path, query, raw, fields, files):
        entry = {"method": method, "path": path, "query": query, "body": raw, "fields": fields,
                 "files": [{"name": k, "filename": v["filename"], "content_type": v["content_type"],
                            "size": len(v["data"]), "sha1": hashlib.sha1(v["data"]).hexdigest()}
                           for k, v in files.items()]}
        with self.server.log_lock:
            self.server.log.append(entry)

    # -- control ------------------------------------------------------------------------------

    def control(self, name, fields):
        f = dict(fields)
        if name == "requests":
            with self.server.log_lock:
                return self.send_json({"requests": list(self.server.log)})
        if name == "stats":
            return self.send_json({"most_downloads_at_once": self.server.downloads_most})
        if name == "reset":
            with self.server.log_lock:
                self.server.log.clear()
                self.server.rules.clear()
                self.server.downloads_most = 0
            self.server.catalogue.reset()
            return self.send_json({"status": "ok"})
        if name == "misbehave":
            with self.server.log_lock:
                self.server.rules.insert(0, {"path": f.get("path", "*"), "mode": f.get("mode", "drop"),
                                             "delay_ms": int(f.get("delay_ms", 0)),
                                             "status": int(f.get("status", 500)),
                                             "body": f.get("body", ""),
                                             "location": f.get("location", ""),
                                             "body_hex": f.get("body_hex", ""),
                                             "times": int(f.get("times", -1))})
            return self.send_json({"status": "ok"})
        if name == "clip":
            cat = self.server.catalogue
            path = f.get("file", "")
            if not os.path.isfile(path):
                return self.send(400, b'{"error_message": "no such file"}')
            name_of_file = os.path.basename(path)
            media = "%s/%s/%s" % (f.get("producer_id", "1"), PRODUCT, name_of_file)
            clip = {"id": int(f["id"]), "title": os.path.splitext(name_of_file)[0], "artist": "Standin Artist",
                    "producer_id": int(f.get("producer_id", "1")), "price": 0.0, "owned": 0,
                    "audio_file": name_of_file, "download_link": cat.media(media)}
            with cat.lock:
                cat.served_clips[clip["id"]] = clip
                cat.served_files[media] = path
            return self.send_json(clip)
        if name == "user":
            cat = self.server.catalogue
            with cat.lock:
                user = cat.users.get(int(f.get("id", 0)))
                if user and "balance" in f:
                    user["balance"] = float(f["balance"])
            return self.send_json(cat.public_user(user) if user else {"error_message": "Unknown user"})
        self.send(404, b'{"error_message": "unknown control"}')

    # -- requests -----------------------------------------------------------------------------

    def split(self):
        parsed = urllib.parse.urlsplit(self.path)
        path = urllib.parse.unquote(parsed.path).lstrip("/")
        return path, urllib.parse.parse_qsl(parsed.query, keep_blank_values=True)

    def do_POST(self):
        path, query = self.split()
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        ctype = self.headers.get("Content-Type", "")

        if ctype.startswith("multipart/form-data"):
            fields, files = parse_multipart(body, ctype)
            raw = ""
        else:
            raw = body.decode("utf-8", "replace")
            fields, files = urllib.parse.parse_qsl(raw, keep_blank_values=True), {}

        if path.startswith("_control/"):
            return self.control(path[len("_control/"):], fields)

        self.record("POST", path, query, raw, fields, files)

        handler = ENDPOINTS.get(path)
        if handler is None:
            return self.send(404, b'{"error_message": "no such endpoint"}')

        cat = self.server.catalogue
        with cat.lock:
            reply = json.dumps(handler(cat, dict(fields), files)).encode()

        rule = self.rule_for(path)
        if rule is None or not self.misbehave(rule, reply, "application/json"):
            self.send(200, reply)

    def do_GET(self):
        path, query = self.split()

        if path.startswith("_control/"):
            return self.control(path[len("_control/"):], query)

        self.record("GET", path, query, "", [], {})

        if path == "customer/view":
            return self.send(200, b"<html><body>Add credit (stand-in)</body></html>", "text/html")

        cat = self.server.catalogue
        with cat.lock:
            found = file_for(cat, path, dict(query))
        if found is None or found[0] is None:
            rule = self.rule_for(path, ("reply", "redirect"))
            if rule is None:
                return self.send(404, b"not found", "text/plain")
            self.misbehave(rule, b"", "application/json")
            return

        with self.server.log_lock:
            self.server.downloads_now += 1
            self.server.downloads_most = max(self.server.downloads_most, self.server.downloads_now)
        try:
            rule = self.rule_for(path)
            if rule is None or not self.misbehave(rule, found[0], found[1]):
                self.send(200, found[0], found[1])
        finally:
            with self.server.log_lock:
                self.server.downloads_now -= 1


def main():
    parser = argparse.ArgumentParser(description="Local stand-in for the maker's online service.")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: any free one)")
    parser.add_argument("--port-file", help="write the port here once listening")
    parser.add_argument("--exit-with-parent", action="store_true",
                        help="stop when the process that started this one is gone (a test that crashed)")
    args = parser.parse_args()

    server = Server(("127.0.0.1", args.port))
    port = server.server_address[1]

    if args.exit_with_parent:
        parent = os.getppid()

        def watch():
            while os.getppid() == parent:
                time.sleep(0.5)
            server.shutdown()

        threading.Thread(target=watch, daemon=True).start()

    if args.port_file:
        temp = args.port_file + ".tmp"
        with open(temp, "w") as f:
            f.write("%d\n" % port)
        os.replace(temp, args.port_file)

    print("Lumenara service stand-in on http://127.0.0.1:%d/" % port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
