#!/usr/bin/env python3
"""Builds the escape room's visible objects into scenes/03.Puzzle.scene.json.

The objects the puzzle works with (Door, Lock_obj, the hints, the paper, the laptop,
the chest, the bulb) keep their colliders and components; this adds the meshes that
show them as children sitting on those colliders, the walls, floor, ceiling and the
desk, and the laptop's two screens (off, and on once the password is right). Run it
again after editing; it replaces what it wrote before. Pictures come from
tools/make_scene_assets_final.py."""
import json
import math
import os

SCENE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenes", "03.Puzzle.scene.json")
ART = "assets/puzzle/"


def yaw(deg):
    a = math.radians(deg) / 2
    return [0, round(math.sin(a), 6), 0, round(math.cos(a), 6)]


def pitch(deg):
    a = math.radians(deg) / 2
    return [round(math.sin(a), 6), 0, 0, round(math.cos(a), 6)]


def mesh(name, kind, position, scale, color="#ffffff", texture=None, emission=None, rotation=None, active=True):
    material = {"color": color}
    textures = {}
    if texture:
        textures["_MainTex"] = ART + texture
    if emission:
        textures["_EmissionMap"] = ART + emission
    if textures:
        material["textures"] = textures
    o = {"name": name, "position": position}
    if rotation:
        o["rotation"] = rotation
    o["scale"] = scale
    if not active:
        o["active"] = False
    o["components"] = [{"type": "MeshRenderer", "mesh": kind, "material": material}]
    return o


# Children shown on the objects that carry the colliders (sizes match the colliders).
SHOWN = {
    # The door swings into the room on its left hinge once the key turns; the corridor's
    # light fills the doorway behind it.
    "Door": [mesh("Panel", "cube", [0, 0, 0], [1.2, 2.2, 0.1], texture="door.png"),
             mesh("Doorway", "quad", [0, 0, -0.06], [1.2, 2.2, 1], color="#fff0c8", emission="light.png",
                  active=False),
             mesh("Panel_open", "cube", [-0.62, 0, -0.6], [1.2, 2.2, 0.1], texture="door.png", rotation=yaw(90),
                  active=False)],
    "Lock_obj": [mesh("Body", "quad", [0, 0, 0], [0.3, 0.3, 1], texture="lock.png")],
    "Left_hint": [mesh("Poster", "quad", [0.08, 0, 0], [3, 2, 1], texture="hint_left.png", rotation=yaw(-90))],
    "Right_hint": [mesh("Poster", "quad", [-0.08, 0, 0], [3, 2, 1], texture="hint_right.png", rotation=yaw(90))],
    "Right_paper": [mesh("Sheet", "quad", [0.1, 0, 0], [0.5, 0.5, 1], texture="paper.png", rotation=yaw(90))],
    "Laptop_white_off": [
        mesh("Base", "cube", [0, -0.17, 0], [0.56, 0.03, 0.38], color="#c8c8cc"),
        mesh("Screen_off", "cube", [0, 0.03, 0.17], [0.56, 0.38, 0.02], texture="laptop_off.png", rotation=pitch(15)),
        mesh("Screen_on", "cube", [0, 0.03, 0.17], [0.56, 0.38, 0.02], color="#606060", texture="laptop_on.png",
             emission="laptop_on.png", rotation=pitch(15), active=False),
    ],
    # Opened, the lid stands up on its back hinge over the dark inside and the key.
    "chest03": [
        mesh("Body", "cube", [0, -0.1, 0], [1, 0.6, 0.8], texture="chest.png"),
        mesh("Lid", "cube", [0, 0.25, 0], [1.04, 0.1, 0.84], color="#5a3a1c"),
        mesh("Lid_open", "cube", [0, 0.62, -0.42], [1.04, 0.84, 0.1], color="#5a3a1c", active=False),
        mesh("Inside", "cube", [0, 0.205, 0], [0.9, 0.01, 0.7], color="#0c0806", active=False),
        mesh("Key", "cube", [0.1, 0.22, 0.05], [0.3, 0.02, 0.08], color="#d8b040", emission="light.png",
             active=False),
    ],
    "Bulb": [
        mesh("Glass", "sphere", [0, 0, 0], [0.18, 0.22, 0.18], color="#fff0c0"),
        mesh("Cord", "cube", [0, 0.17, 0], [0.015, 0.14, 0.015], color="#202020"),
    ],
}

def desk(name, position):
    return {"name": name, "position": position, "children": [
        mesh("Top", "cube", [0, 0.57, 0], [1.4, 0.06, 0.8], color="#6b4a30"),
        *[mesh("Leg%d" % (i + 1), "cube", [sx * 0.62, 0.27, sz * 0.32], [0.06, 0.54, 0.06], color="#4a3020")
          for i, (sx, sz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)])],
    ]}


# Objects of the room that only show (no collider).
SCENERY = [
    {"name": "Walls", "children": [
        mesh("Front", "cube", [0, 1.6, 5.05], [10.2, 3.4, 0.1], texture="wall.png"),
        mesh("Back", "cube", [0, 1.6, -5.05], [10.2, 3.4, 0.1], texture="wall.png"),
        mesh("Left", "cube", [-5.05, 1.6, 0], [0.1, 3.4, 10.2], texture="wall.png"),
        mesh("Right", "cube", [5.05, 1.6, 0], [0.1, 3.4, 10.2], texture="wall.png"),
        mesh("Floor", "cube", [0, -0.05, 0], [10.2, 0.1, 10.2], texture="floor.png"),
        mesh("Ceiling", "cube", [0, 3.25, 0], [10.2, 0.1, 10.2], color="#505050", texture="wall.png"),
    ]},
    desk("Desk", [-2, 0, 3]),
    # The door's guide line sends the players to the box on the desk: the chest stands on one.
    desk("ChestDesk", [2.5, 0, -3]),
]

# Where the objects the puzzle works with stand (the chest on its desk; the torn paper
# beside the NUMBER poster, at eye height, where the camera's ray finds it).
POSITIONS = {"chest03": [2.5, 1.0, -3], "Right_paper": [4.85, 1.5, 2.05]}


def activate(path, on):
    return {"activate": path, "active": on}


def remove(block, commands):
    block["commands"] = [c for c in block["commands"] if c not in commands]


def put(block, index, commands):
    """Puts `commands` into `block` at `index`, once (what an earlier run put there goes)."""
    before = block["commands"][:index]
    remove(block, commands)
    index -= sum(1 for c in before if c in commands)
    block["commands"][index:index] = commands


def after_call(block, path):
    return next(i for i, c in enumerate(block["commands"]) if c.get("call") == path) + 1


def main():
    with open(SCENE, encoding="utf-8") as f:
        scene = json.load(f)
    room = next(o for o in scene["objects"] if o["name"] == "Room")
    names = {s["name"] for s in SCENERY}
    room["children"] = [c for c in room["children"] if c["name"] not in names]
    for c in room["children"]:
        shown = SHOWN.get(c["name"], [])
        mine = {m["name"] for m in shown}
        kept = [k for k in c.get("children", []) if k["name"] not in mine]
        c["children"] = kept + shown
        if not c["children"]:
            del c["children"]
    for c in room["children"]:
        if c["name"] in POSITIONS:
            c["position"] = POSITIONS[c["name"]]
    room["children"] = SCENERY + room["children"]
    # The guide line reads on a dark band of its own, whatever the view shows under it
    # (the NUMBER poster's own lettering when the phone looks a little down).
    canvas = next(o for o in scene["objects"] if o["name"] == "Canvas")
    canvas["children"] = [c for c in canvas["children"] if c["name"] != "GuideBack"]
    guide = next(i for i, c in enumerate(canvas["children"]) if c["name"] == "Guide")
    canvas["children"].insert(guide, {"name": "GuideBack", "rect": [0, 80, 720, 180], "components": [
        {"type": "Image", "color": "#000000b8", "raycastTarget": False}]})
    flow = next(o for o in scene["objects"] if o["name"] == "Flowchart")["components"][0]
    blocks = {b["name"]: b for b in flow["blocks"]}
    # The laptop's screen lights up with the photo once the password is right.
    put(blocks["LaptopRight"], 0, [activate("Room/Laptop_white_off/Screen_off", False),
                                   activate("Room/Laptop_white_off/Screen_on", True)])
    # The chest opens when the lock does, and shuts behind the players as the story says.
    chest_open = [activate("Room/chest03/Lid", False), activate("Room/chest03/Lid_open", True),
                  activate("Room/chest03/Inside", True), activate("Room/chest03/Key", True)]
    put(blocks["Padlock"], after_call(blocks["Padlock"], "Room/chest03"), chest_open)
    chest_shut = [activate("Room/chest03/Lid_open", False), activate("Room/chest03/Inside", False),
                  activate("Room/chest03/Key", False), activate("Room/chest03/Lid", True)]
    clear = blocks["Clear"]
    remove(clear, chest_shut)
    shut_line = next(i for i, c in enumerate(clear["commands"]) if "뚜껑" in c.get("say", ""))
    clear["commands"][shut_line:shut_line] = chest_shut
    # The door swings open; the guide lines end with the room (the reward and the quiz
    # panels would show them through).
    # The lock comes off in the key's hand: it would hang in the air beside the open door.
    put(clear, after_call(clear, "Room/Lock_obj"), [activate("Room/Lock_obj/Body", False),
                                                   activate("Room/Door/Panel", False),
                                                   activate("Room/Door/Panel_open", True),
                                                   activate("Room/Door/Doorway", True),
                                                   activate("Canvas/GuideBack", False),
                                                   activate("Canvas/Guide", False)])
    # The right wall's line points at the torn paper beside the poster.
    paper_line = {"say": "포스터 옆에 찢어진 종이 한 장이 붙어 있다."}
    remove(blocks["RightWall"], [paper_line])
    blocks["RightWall"]["commands"].append(paper_line)
    with open(SCENE, "w", encoding="utf-8") as f:
        f.write(json.dumps(scene, indent=1, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
