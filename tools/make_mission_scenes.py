#!/usr/bin/env python3
"""Writes the mission scenes 03.Nonsense, 03.Spell and 03.Mugoonghwa into scenes/.

The three scenes share their frame (dialogue box, menu, hearts, the failure object, the
reward panel and the quiz between missions), so they are generated from one description
instead of being kept in step by hand. Edit this file and re-run it; the JSON it writes is
committed. Pictures come from tools/make_scene_assets_missions.py."""
import json
import os

SCENES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenes")
ART = "assets/missions/"


# ---- small builders -------------------------------------------------------------------
def bind(target, component, op, arg=None):
    b = {"target": target, "component": component, "op": op}
    if arg is not None:
        b["arg"] = arg
    return b


def run(block):
    return bind("Flowchart", "Flowchart", "ExecuteBlock", block)


def obj(name, rect=None, components=(), children=(), active=True, **extra):
    o = {"name": name}
    if not active:
        o["active"] = False
    o.update(extra)
    if rect:
        o["rect"] = rect
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def text(name, rect, s, size=None, align=None, active=True, color=None, extra=()):
    t = {"type": "Text", "text": s}
    if size:
        t["fontSize"] = size
    if align:
        t["alignment"] = align
    if color:
        t["color"] = color
    return obj(name, rect, [t, *extra], active=active)


def button(name, rect, label, on_click, color="#303030", active=True, interactable=True, extra=()):
    b = {"type": "Button", "onClick": on_click}
    if not interactable:
        b["interactable"] = False
    return obj(name, rect, [{"type": "Image", "color": color}, b, *extra],
               [obj("Label", rect, [{"type": "Text", "text": label, "alignment": "center"}])], active=active)


def field(name, rect, placeholder, extra=(), submit=None):
    # `submit`: the bindings of the form's confirm button, so that Enter on the keyboard
    # does what the button does.
    f = {"type": "InputField", "placeholder": placeholder}
    if submit:
        f["onSubmit"] = submit
    return obj(name, rect, [f, *extra])


def say(s, who=""):
    c = {"say": s}
    if who:
        c["character"] = who
    return c


def call(path, component, op, arg=None):
    c = {"call": path, "component": component, "op": op}
    if arg is not None:
        c["arg"] = arg
    return c


def activate(path, on=True):
    return {"activate": path, "active": on}


def set_text(path, s):
    return call(path, "Text", "SetText", s)


# A failure: the damage object shown and hidden again costs exactly one heart.
HURT = [activate("Canvas/Damage"), activate("Canvas/Damage", False)]


def block(name, commands, on_start=False):
    b = {"name": name, "commands": commands}
    if on_start:
        b["runOnStart"] = True
    return b


# ---- the frame every mission scene shares ---------------------------------------------
QUIZ = [  # (question, four answers, right answer 1..4), asked by QuizCount 1..5
    ("밤의 학교에서 일행을 잃었을 때 가장 먼저 해야 할 일은?",
     ["혼자 더 깊이 들어간다", "인솔 선생님께 연락한다", "불을 모두 끈다", "뛰어서 도망친다"], 2),
    ("미션 장소로 이동할 때 지켜야 할 것은?",
     ["휴대폰만 보며 뛴다", "팀원과 떨어져 걷는다", "주변을 살피며 천천히 걷는다", "담을 넘는다"], 3),
    ("술래가 돌아볼 때 해야 할 일은?", ["움직인다", "소리친다", "도망친다", "멈춘다"], 4),
    ("주문의 글자는 어디에서 찾아야 할까?", ["화면에 나온 장소", "하늘", "운동장 한가운데", "집"], 1),
    ("심장을 모두 잃으면 어떻게 될까?", ["게임이 끝난다", "룰렛을 돌린다", "점수가 두 배가 된다", "아무 일도 없다"], 2),
]


def frame_objects(title, points):
    """Canvas children and root objects shared by the mission scenes."""
    hearts = obj("Hearts", children=[
        obj(f"Heart{i}", [40 + 70 * (i - 1), 40, 60, 60], [{"type": "Image", "sprite": ART + "heart.png"}])
        for i in (1, 2, 3)],
        components=[{"type": "HeartUI", "hearts": [f"Canvas/Hearts/Heart{i}" for i in (1, 2, 3)]}])
    damage = obj("Damage", active=False, components=[{"type": "EnableDamage", "hu": "Canvas/Hearts"}])
    score = text("Score", [480, 40, 200, 60], "", align="right",
                 extra=[{"type": "PointUI", "pointText": "Canvas/Score", "totalPointText": "Canvas/Reward/Total"}])
    head = text("Title", [60, 120, 600, 80], title, size=52, align="center", color="#c01818",
                extra=[{"type": "TextFade"}])
    vignette = obj("Vignette", [0, 0, 720, 1280],
                   [{"type": "Image", "sprite": ART + "vignette.png", "raycastTarget": False}, {"type": "FadeImage"}])
    reward = obj("Reward", [60, 300, 600, 560], active=False,
                 components=[{"type": "Image", "color": "#100808e0"},
                             {"type": "PointEarn", "pointText": "Canvas/Reward/Points", "targetPoint": points,
                              "speed": 10, "claimPoint": "Canvas/Reward/Claim"}],
                 children=[
                     text("Heading", [60, 320, 600, 80], "미션 성공", size=56, align="center"),
                     text("Points", [160, 420, 400, 120], "0P", size=96, align="center"),
                     text("Total", [60, 560, 600, 60], "", align="center"),
                     button("Claim", [210, 680, 300, 110], "받기",
                            [bind("Canvas/Reward", "PointEarn", "SendPoint"), run("Claimed")],
                            color="#205020", interactable=False)])
    quiz = obj("Quiz", [40, 220, 640, 820], active=False,
               components=[{"type": "Image", "color": "#080810e0"},
                           {"type": "QuizManager", "fc": "Flowchart", "questionText": "Canvas/Quiz/Question",
                            "answerTexts": [f"Canvas/Quiz/Answer{i}/Label" for i in (1, 2, 3, 4)],
                            "questions": [q for q, _, _ in QUIZ],
                            "answers1": [a[0] for _, a, _ in QUIZ], "answers2": [a[1] for _, a, _ in QUIZ],
                            "answers3": [a[2] for _, a, _ in QUIZ], "answers4": [a[3] for _, a, _ in QUIZ],
                            "realAnswers": [r for _, _, r in QUIZ]}],
               children=[
                   text("Heading", [60, 240, 600, 60], "떠나기 전에, 하나만 묻겠다.", align="center"),
                   text("Question", [60, 320, 600, 160], "", size=40),
                   *[button(f"Answer{i}", [80, 480 + 120 * (i - 1), 560, 100], "",
                            [bind("Canvas/Quiz", "QuizManager", "AnswerCheck", i)]) for i in (1, 2, 3, 4)],
                   text("Verdict", [60, 960, 600, 60], "", align="center")])
    # The dialogue box draws its own panel while a line is shown: no empty box between lines.
    dialog = obj("SayDialog", [20, 1060, 680, 200], [{"type": "SayDialog"}])
    menu = obj("Menu", [60, 560, 600, 400], [{"type": "MenuDialog"}])
    canvas_top = [vignette, head, hearts, damage, score]
    canvas_end = [reward, quiz, menu, dialog]
    roots = [obj("SD", components=[{"type": "DialogInput"}]), obj("Nav", components=[{"type": "SceneChanger"}])]
    return canvas_top, canvas_end, roots


def frame_blocks():
    return [
        block("Claimed", [activate("Canvas/Reward", False), activate("Canvas/Quiz")]),
        block("Quiz", [{"log": "QUIZ"}]),
        block("QuizClear", [set_text("Canvas/Quiz/Verdict", "정답. 길이 열렸다."), {"wait": 1},
                            call("Nav", "SceneChanger", "SceneChange_GPS_Save")]),
        block("QuizFail", [call("Canvas/Quiz", "QuizManager", "ScoreDecrease", 5),
                           set_text("Canvas/Quiz/Verdict", "틀렸다. 5점을 가져간다. 다시 골라라.")]),
        block("ToGPS", [call("Nav", "SceneChanger", "SceneChange_GPS_Save")]),
    ]


def arrive(scene, lines):
    """The save point first, then the opening lines."""
    return [{"wait": 0.1}, call("Nav", "SceneChanger", "SceneSave"), {"log": "MISSION " + scene}, *lines]


def success(lines):
    return [*lines, activate("Canvas/Reward"), call("Canvas/Reward", "PointEarn", "EarnPoint")]


def flowchart(variables, blocks, manager_target=None):
    comps = [{"type": "Flowchart", "variables": variables, "blocks": blocks + frame_blocks()}]
    if manager_target:
        comps.append({"type": "FlowchartManager", "targetBlock": manager_target})
    return obj("Flowchart", components=comps)


def write(name, comment, title, points, canvas_mid, roots, flow):
    top, end, frame_roots = frame_objects(title, points)
    doc = {"comment": comment, "objects": [obj("Canvas", children=top + canvas_mid + end), *roots, *frame_roots, flow]}
    with open(os.path.join(SCENES, name + ".scene.json"), "w", encoding="utf-8") as f:
        json.dump(doc, f, ensure_ascii=False, indent=1)
        f.write("\n")


def main_camera():
    # World point (x, y) on the 720 x 1280 screen: pixel (360 + 128x, 640 + 128y).
    return obj("Main Camera", tag="MainCamera", position=[0, 0, -10],
               components=[{"type": "Camera", "orthographic": True, "orthographicSize": 5}])


# ---- 03.Nonsense ----------------------------------------------------------------------
def nonsense():
    words = ["유령", "거울", "인형", "무덤", "촛불", "그림자"]
    riddle = obj("Riddle", [60, 300, 600, 500], active=False, children=[
        field("Answer", [110, 420, 500, 90], "이름을 적어라",
              extra=[{"type": "NextSD", "inputTxt": "Canvas/Riddle/Answer", "Txt": "Canvas/Riddle/Result",
                      "Fail": "Canvas/Riddle/Wrong", "Skip": "Canvas/Riddle/GaveUp", "_flowchart": "Flowchart",
                      "solvedVariable": "RiddleSolved"}],
              submit=[bind("Canvas/Riddle/Answer", "NextSD", "AnswerChecker")]),
        button("OK", [110, 530, 240, 100], "확인", [bind("Canvas/Riddle/Answer", "NextSD", "AnswerChecker")]),
        button("Skip", [370, 530, 240, 100], "포기", [bind("Canvas/Riddle/Answer", "NextSD", "Btn_Skip")]),
        text("Result", [110, 650, 500, 60], "?", align="center"),
        # The heart goes when the story moves on without the answer (the block "Riddle").
        text("Wrong", [60, 720, 600, 60], "틀렸어. 심장 하나는 내 거야.", active=False, color="#ff3030"),
        text("GaveUp", [60, 720, 600, 60], "도망치는 거야? 심장 하나는 두고 가.", active=False, color="#ff3030")])
    door = obj("Door", [60, 300, 600, 400], active=False, children=[
        text("Hint", [60, 320, 600, 80], "칠판의 글자: ‘나를 보면 네가 보여.’", align="center"),
        field("Password", [110, 420, 500, 90], "불을 켜는 말",
              extra=[{"type": "InputFieldChecker", "_inputField": "Canvas/Door/Password", "answer": "거울",
                      "blockname": "DoorOpen", "fc": "Flowchart", "rend": "Lantern",
                      "tex": ART + "lantern_lit.png"}],
              submit=[bind("Canvas/Door/Password", "InputFieldChecker", "Checking")]),
        button("OK", [210, 530, 300, 100], "말하기", [bind("Canvas/Door/Password", "InputFieldChecker", "Checking")])])
    # The lit lantern stays in view between the clock's word and its bar (screen y 450-565):
    # the word is drawn in the clock's colours, blue among them, so never over the lantern.
    bomb = obj("Bomb", [0, 240, 720, 800], active=False, children=[
        text("Word", [110, 320, 500, 110], "", size=72, align="center"),
        obj("Bar", [60, 590, 600, 30], [{"type": "Slider", "value": 1}]),
        obj("Lamps", children=[obj(f"L{i}", [60 + 100 * i, 250, 60, 60], [{"type": "Toggle", "interactable": False}])
                               for i in range(6)]),
        obj("Buttons", children=[
            button(f"B{i}", [20 + 115 * i, 640, 110, 110], w, [bind("BombClock", "BombGame", "QuestionAnswer", i)],
                   interactable=False) for i, w in enumerate(words)]),
        text("Whisper", [60, 780, 600, 80], "", align="center", color="#ff5050"),
        button("Start", [210, 900, 300, 110], "시작", [bind("BombClock", "BombGame", "RandomAnswer")],
               color="#402020")])
    lantern = obj("Lantern", position=[0, 1, 0], components=[
        {"type": "MeshRenderer", "mesh": "cube",
         "material": {"color": "#ffffff", "textures": {"_MainTex": ART + "lantern.png"}}}])
    clock = obj("BombClock", components=[{
        "type": "BombGame", "fc": "Flowchart", "btns": [f"Canvas/Bomb/Buttons/B{i}" for i in range(6)],
        "colors": ["#ff4040", "#40ff40", "#4080ff", "#ffff40", "#ff40ff"], "showText": "Canvas/Bomb/Word",
        "answerString": words, "SL": "Canvas/Bomb/Bar", "t": [f"Canvas/Bomb/Lamps/L{i}" for i in range(6)]}])
    whisper = "Canvas/Bomb/Whisper"
    blocks = [
        block("Arrive", arrive("03.Nonsense", [
            say("교실 문이 저절로 닫혔다. 형광등이 한 번, 두 번 깜빡인다."),
            say("칠판 위 분필이 혼자 움직인다. ‘놀아 줘. 내 수수께끼를 풀면 보내 줄게.’", "???"),
            {"menu": [{"text": "수수께끼를 듣는다", "block": "Listen"}, {"text": "문을 두드린다", "block": "Knock"}]}]),
            on_start=True),
        block("Knock", [say("문 너머에서 누군가 똑같이 두드린다. 똑. 똑. 똑."), {"execute": "Listen"}]),
        # The story goes on through the scene-wide access point, which names the riddle.
        block("Listen", [call("Flowchart", "FlowchartManager", "BlockChange")]),
        # A right answer shows "정답" and waits for the player; a wrong one or giving up
        # moves this line on by itself and shows an object that costs a heart.
        block("Riddle", [
            activate("Canvas/Riddle"),
            say("항상 웃고 있지만 눈썹이 없는 여인. 그 이름을 적어라.", "???"),
            activate("Canvas/Riddle", False),
            {"if": "RiddleSolved", "op": "==", "value": False}, *HURT, {"end": True},
            say("분필이 멈췄다. 교탁 위 낡은 등불이 보인다."),
            activate("Canvas/Door"),
            say("칠판에 새 글자가 번진다. 등불을 켜는 말을 적어라.", "???")]),
        block("DoorOpen", [
            activate("Canvas/Door", False),
            say("등불에 푸른 불이 붙었다. 불빛 속에서 째깍거리는 시계가 보인다."),
            say("‘내가 부르는 말을 눌러. 여섯 번. 늦으면… 펑.’", "낡은 시계"),
            activate("Canvas/Bomb")]),
        # Step blocks are asked for every frame; the long wait keeps each one running once.
        block("Step3", [set_text(whisper, "째깍… 째깍… 시계가 빨라진다."), {"wait": 1000}]),
        block("Step4", [set_text(whisper, "등 뒤에서 누군가 숫자를 센다."), {"wait": 1000}]),
        block("Step5", [set_text(whisper, "마지막 하나. 숨 쉬지 마."), {"wait": 1000}]),
        block("Fail", [{"stop": "Step3"}, {"stop": "Step4"}, {"stop": "Step5"}, *HURT,
                       set_text(whisper, "펑! 심장 하나가 꺼졌다. 다시 시작을 눌러라.")]),
        block("Clear", [{"stop": "Step3"}, {"stop": "Step4"}, {"stop": "Step5"}, activate("Canvas/Bomb", False),
                        *success([say("시계가 멈췄다. 교실 문이 끼익 열린다."),
                                  say("재밌었어. 다음에 또 놀자…", "???")])]),
    ]
    write("03.Nonsense",
          "넌센스 교실: the riddle (NextSD), the lantern password (InputFieldChecker lighting a mesh), "
          "the ticking clock (BombGame), then the reward and the quiz.",
          "넌센스 교실", 100, [riddle, door, bomb], [main_camera(), lantern, clock],
          flowchart({"RiddleSolved": {"type": "bool", "value": False}}, blocks, manager_target="Riddle"))


# ---- 03.Spell -------------------------------------------------------------------------
def spell():
    fail_hide = run("HideFailed")

    def stage(n, children):
        return obj(f"Stage{n}", [40, 300, 640, 700], active=False, children=[
            text("DesAnimation", [60, 300, 600, 60], f"{['첫', '두', '세'][n - 1]} 번째 주문", align="center",
                 color="#c01818", extra=[{"type": "TextFade"}]), *children])

    def checker(name, rect, hint, submit=None, **kw):
        c = {"type": "InputFieldAnserChecker", "_flowchart": "Flowchart", "isBlock": True,
             "failed": "Canvas/Failed"}
        c.update(kw)
        return field(name, rect, hint, extra=[c], submit=submit)

    stage1 = stage(1, [
        obj("Picture", [60, 370, 290, 200], [{"type": "Image", "sprite": ART + "spell_blank.png"}]),
        obj("Board", [370, 370, 290, 200], [{"type": "Image", "sprite": ART + "spell_blank.png"}]),
        text("Place", [60, 580, 600, 50], "장소: !@#$"),
        text("Hint", [60, 630, 600, 50], "정답은 !@#$에 있습니다"),
        checker("Answer", [110, 700, 500, 90], "주문을 적어라", _inputField="Canvas/Stages/Stage1/Answer",
                answers=["(코스의 정답)"], completeBlock="Stage1Clear", StageName="spell01",
                submit=[bind("Canvas/Stages/Stage1/Answer", "InputFieldAnserChecker", "AnswerCheck"), fail_hide]),
        button("Check", [210, 810, 300, 100], "주문 외우기",
               [bind("Canvas/Stages/Stage1/Answer", "InputFieldAnserChecker", "AnswerCheck"), fail_hide])])
    stage2 = stage(2, [
        obj("Picture", [160, 370, 400, 260], [{"type": "Image", "sprite": ART + "spell_blank.png"}]),
        text("Place", [60, 640, 600, 50], "!@#$ 근처를 찾아보세요"),
        checker("Answer", [110, 700, 500, 90], "주문을 적어라", _inputField="Canvas/Stages/Stage2/Answer",
                answers=["그림자", "shadow"], completeBlock="Stage2Clear", StageName="spell02",
                submit=[bind("Canvas/Stages/Stage2/Answer", "InputFieldAnserChecker", "AnswerCheck"), fail_hide]),
        button("Check", [210, 810, 300, 100], "주문 외우기",
               [bind("Canvas/Stages/Stage2/Answer", "InputFieldAnserChecker", "AnswerCheck"), fail_hide])])
    stage3 = stage(3, [
        obj("Picture", [160, 370, 400, 200], [{"type": "Image", "sprite": ART + "spell_blank.png"}]),
        text("Des", [60, 580, 600, 50], "!@#$ 글자를 모으세요"),
        text("Place", [60, 630, 600, 50], "!@#$"),
        checker("First", [60, 700, 290, 90], "첫 글자", multiInput=["Canvas/Stages/Stage3/First",
                                                               "Canvas/Stages/Stage3/Second"],
                answerList=[{"multiAnswers": ["저주", "curse"]}, {"multiAnswers": ["해제"]}],
                completeBlock="Stage3Clear", StageName="spell03"),
        field("Second", [370, 700, 290, 90], "둘째 글자",
              submit=[bind("Canvas/Stages/Stage3/First", "InputFieldAnserChecker", "MultiAnswerCheck"), fail_hide]),
        button("Check", [210, 810, 300, 100], "주문 외우기",
               [bind("Canvas/Stages/Stage3/First", "InputFieldAnserChecker", "MultiAnswerCheck"), fail_hide])])
    stages = obj("Stages", children=[stage1, stage2, stage3])
    tabs = obj("Tabs", children=[
        obj(f"Tab{n}", [180 + 130 * (n - 1), 220, 100, 60],
            [{"type": "Image", "sprite": ART + "tab.png"}, {"type": "Button", "onClick": [run(f"Tab{n}")]},
             {"type": "SpellClear", "btn": f"Canvas/Tabs/Tab{n}", "sprite": ART + "tab_cleared.png",
              "fc": "Flowchart", "stageName": f"spell0{n}", "clearedVariable": f"stage{n}"}],
            [obj("Label", [180 + 130 * (n - 1), 220, 100, 60],
                 [{"type": "Text", "text": str(n), "alignment": "center"}])]) for n in (1, 2, 3)])
    pager = obj("Pager", children=[
        button("Left", [60, 940, 160, 90], "◀", [bind("Pager", "ChangeDes", "CDchange", -1)]),
        text("Page", [300, 940, 120, 90], "", align="center", extra=[{"type": "CurrentDes", "fc": "Flowchart"}]),
        button("Right", [500, 940, 160, 90], "▶", [bind("Pager", "ChangeDes", "CDchange", 1)])],
        components=[{"type": "ChangeDes", "fc": "Flowchart", "blocks": ["Page1", "Page2", "Page3"],
                     "gameDeses": [f"Canvas/Stages/Stage{n}" for n in (1, 2, 3)],
                     "left": "Canvas/Pager/Left", "right": "Canvas/Pager/Right"}])
    failed = text("Failed", [60, 1000, 600, 50], "틀렸다… 차가운 손이 심장을 움켜쥔다.", active=False,
                  color="#ff3030", align="center", extra=[{"type": "EnableDamage", "hu": "Canvas/Hearts"}])
    manager = obj("SpellBook", components=[{
        "type": "SpellManager", "spellImage1": "Canvas/Stages/Stage1/Picture",
        "spellBoard1": "Canvas/Stages/Stage1/Board", "spellImage2": "Canvas/Stages/Stage2/Picture",
        "spellImage3": "Canvas/Stages/Stage3/Picture", "spellClear1": "Canvas/Stages/Stage1/Hint",
        "spellLoc1": "Canvas/Stages/Stage1/Place", "spellLoc2": "Canvas/Stages/Stage2/Place",
        "spellDes3": "Canvas/Stages/Stage3/Des", "spellLoc3": "Canvas/Stages/Stage3/Place",
        "IFAC1": "Canvas/Stages/Stage1/Answer"}])

    def cleared(n, line, next_page):
        flag = f"stage{n}"
        # A stage counts once per visit; a stage stored as cleared already counts from the start.
        return block(f"Stage{n}Clear", [
            {"if": flag, "op": "==", "value": False},
            {"set": flag, "value": True},
            call(f"Canvas/Tabs/Tab{n}", "SpellClear", "StageCleared"),
            {"add": "Cleared", "value": 1},
            {"if": "Cleared", "op": ">=", "value": 3},
            {"execute": "Clear"},
            {"else": True},
            {"set": "CurrentDes", "value": next_page},
            say(line, "주문서"),
            {"end": True},
            {"end": True}])

    header = "Canvas/Title"
    blocks = [
        block("Arrive", arrive("03.Spell", [
            say("음악실 칠판에 붉은 글씨가 번져 있다. 피아노 뚜껑이 조금 열려 있다."),
            say("세 개의 주문을 완성하면 문을 열어 주마. 틀리면… 네 심장으로 대신하지.", "주문서"),
            {"menu": [{"text": "주문서를 펼친다", "block": "Open"}, {"text": "눈을 감는다", "block": "Eyes"}]}]),
            on_start=True),
        block("Eyes", [say("눈을 감아도 글씨는 눈꺼풀 안쪽에 떠오른다."), {"execute": "Open"}]),
        block("Open", [{"set": "CurrentDes", "value": 1},
                       say("주문마다 적힌 장소를 찾아가, 그곳에 남겨진 글자를 적어라.", "주문서")]),
        block("Page1", [set_text(header, "주문의 방 · 1")]),
        block("Page2", [set_text(header, "주문의 방 · 2")]),
        block("Page3", [set_text(header, "주문의 방 · 3")]),
        block("Tab1", [{"set": "CurrentDes", "value": 1}]),
        block("Tab2", [{"set": "CurrentDes", "value": 2}]),
        block("Tab3", [{"set": "CurrentDes", "value": 3}]),
        block("HideFailed", [{"wait": 1.5}, activate("Canvas/Failed", False)]),
        cleared(1, "첫 번째 주문이 불타 사라졌다. 어딘가에서 건반 하나가 울린다.", 2),
        cleared(2, "두 번째 주문. 창문에 손자국이 하나 더 늘었다.", 3),
        cleared(3, "세 번째 주문. 아직 비어 있는 주문이 너를 기다린다.", 1),
        block("Clear", success([
            activate("Canvas/Stages", False), activate("Canvas/Pager", False), activate("Canvas/Tabs", False),
            say("마지막 주문이 완성되자 피아노가 저절로 울리기 시작한다."),
            say("약속은 지키지. 가라… 뒤돌아보지 말고.", "주문서")])),
    ]
    variables = {"Cleared": {"type": "int", "value": 0}, "CurrentDes": {"type": "int", "value": 0},
                 "stage1": {"type": "bool", "value": False}, "stage2": {"type": "bool", "value": False},
                 "stage3": {"type": "bool", "value": False}}
    write("03.Spell",
          "주문의 방: three spell stages filled from the course (SpellManager), checked by "
          "InputFieldAnserChecker, remembered by SpellClear, paged by ChangeDes; then the reward and the quiz.",
          "주문의 방", 300, [tabs, stages, pager, failed], [manager], flowchart(variables, blocks))


# ---- 03.Mugoonghwa --------------------------------------------------------------------
FOAM, COLA = [0.95, 0.88, 0.7, 1], [0.72, 0.45, 0.2, 1]


def mugoonghwa():
    camera = main_camera()
    # World point (x, y) is the touch pixel (360 + 128x, 640 + 128y): the eye at pixel
    # (232, 640), the key at (488, 640).
    eyekey = obj("EyeKey", active=False, children=[
        obj("Eye", position=[-1, 0, 0], components=[
            {"type": "SpriteRenderer", "sprite": ART + "eye.png", "size": [1, 1]},
            {"type": "BoxCollider2D", "size": [1, 1]}]),
        obj("Key", position=[1, 0, 0], components=[
            {"type": "SpriteRenderer", "sprite": ART + "key.png", "size": [1, 1]},
            {"type": "BoxCollider2D", "size": [1, 1]}]),
        obj("Hands", components=[{"type": "MultiTouch", "fc": "Flowchart", "eyes": ["EyeKey/Eye"],
                                  "key": "EyeKey/Key"}])])
    coke = obj("Coke", active=False, components=[
        {"type": "ShakeCoke", "shakeDetectionThreshold": 2, "minShakeInterval": 1, "fc": "Flowchart",
         "w2d": "Coke/Pour1", "w2d2": "Coke/Pour2", "w2d3": "Coke/Shown"}], children=[
        obj("Bottle", position=[0, 2.5, 0], components=[
            {"type": "SpriteRenderer", "sprite": ART + "bottle.png", "size": [0.8, 1.6]}]),
        # Cola and its foam, pale enough to show on the playground's dark red.
        obj("Pour1", position=[0, 1.5, 0], components=[{"type": "FluidSpawner2D", "particlesPerSpawn": 10,
                                                        "color": FOAM}]),
        obj("Pour2", position=[0.4, 1.5, 0], components=[{"type": "FluidSpawner2D", "particlesPerSpawn": 10,
                                                          "color": FOAM}]),
        obj("Shown", position=[-0.4, 1.5, 0], components=[{"type": "FluidSpawner2D", "particlesPerSpawn": 20,
                                                           "color": COLA}]),
        # The cola pools above the dialogue box, in view.
        obj("Floor", position=[0, -1.5, 0], components=[{"type": "Rigidbody2D", "bodyType": "static"},
                                                       {"type": "BoxCollider2D", "size": [8, 0.5]}])])
    game = obj("Game", active=False, children=[
        text("Readout", [480, 120, 220, 40], "", color="#606060", active=False),
        text("Phase", [60, 300, 600, 120], "", size=56, align="center"),
        text("Des", [60, 440, 600, 160], "술래는 !@#$에 서 있다. 들키지 말고 그곳까지 가서 술래의 어깨를 잡아라."),
        text("GameOver", [60, 620, 600, 80], "잡혔다", active=False, size=56, align="center", color="#ff2020"),
        button("Start", [210, 760, 300, 110], "시작",
               [bind("Tagger", "MugoonghwaManager", "GameStart"), run("Playing")], color="#204020"),
        button("Caught", [210, 900, 300, 110], "술래를 잡았다",
               [bind("Tagger", "MugoonghwaManager", "GameEnded"), run("Clear")], color="#402020", active=False)])
    tagger = obj("Tagger", components=[{
        "type": "MugoonghwaManager", "testText": "Canvas/Game/Readout", "GameText": "Canvas/Game/Phase",
        "_time": [3, 4], "fc": "Flowchart", "GameOver": "Canvas/Game/GameOver", "_noise": "Noise",
        "_crying": "Crying", "des": "Canvas/Game/Des"}])
    sounds = [obj("Noise", components=[{"type": "AudioSource", "clip": ART + "noise.wav", "loop": True}]),
              obj("Crying", components=[{"type": "AudioSource", "clip": ART + "crying.wav", "loop": True}])]
    mission = obj("Mission", components=[{"type": "MissionStart", "fc": "Flowchart"}])

    def next_part(name):
        return [{"set": "TargetBlock", "value": name}, call("Mission", "MissionStart", "StartMission")]

    blocks = [
        block("Arrive", arrive("03.Mugoonghwa", [
            say("운동장 끝, 녹슨 구령대 위에 누군가 등을 돌리고 서 있다."),
            say("무궁화 꽃이… 피었습니다.", "술래"),
            {"menu": [{"text": "다가간다", "block": "Approach"}, {"text": "숨는다", "block": "Hide"}]}]),
            on_start=True),
        block("Hide", [say("숨을 곳은 없다. 술래의 노래가 바로 귀 뒤에서 들린다."), {"execute": "Approach"}]),
        block("Approach", next_part("Eye")),
        block("Eye", [activate("EyeKey"),
                      say("땅 위에서 커다란 눈 하나가 너를 본다. 한 손가락으로 눈을 가린 채, 다른 손가락으로 열쇠를 집어라.")]),
        block("Click03_fail", [*HURT, say("눈이 깜빡였다. ‘봤다.’ 심장 하나가 멎는다.", "술래")]),
        block("Click03_clear", [activate("EyeKey", False),
                                say("열쇠가 얼음처럼 차갑다. 구령대 아래 상자에서 콜라병이 굴러 나온다."),
                                *next_part("Shake")]),
        block("Shake", [activate("Coke"), say("목말라… 병을 힘껏 흔들어 줘.", "술래")]),
        block("ShakeComplete02", [say("거품이 넘쳐 흐른다. 술래가 킥킥 웃는다."),
                                  say("이제 놀자. 내가 돌아보면 움직이지 마.", "술래"),
                                  activate("Coke", False), activate("Canvas/Game")]),
        block("Playing", [activate("Canvas/Game/Start", False), {"set": "caught", "value": False},
                          {"set": "phase", "value": "countdown"}]),
        block("Noise_Fade", [{"set": "phase", "value": "still"}]),
        # Asked for every frame once a run is over; a caught run must not open the way.
        block("Noise_On", [{"if": "caught", "op": "==", "value": False}, {"set": "phase", "value": "move"},
                           activate("Canvas/Game/Caught"), {"end": True}]),
        block("Noise_Off", [{"set": "caught", "value": True}, {"set": "phase", "value": "caught"},
                            activate("Canvas/Game/Caught", False), activate("Canvas/Game/GameOver"), *HURT,
                            {"wait": 5.2}, activate("Canvas/Game/Start"),
                            say("거기 있었구나? 처음부터 다시 하자.", "술래")]),
        block("Clear", success([activate("Canvas/Game", False),
                                say("술래의 어깨를 잡았다. 천천히 돌아본 얼굴에는… 눈이 없었다."),
                                say("다음엔 네가 술래야.", "술래")])),
    ]
    variables = {"isGameEnd": {"type": "bool", "value": False}, "isEyeShut": {"type": "bool", "value": False},
                 "TargetBlock": {"type": "string", "value": "Eye"}, "caught": {"type": "bool", "value": False},
                 "phase": {"type": "string", "value": ""}}
    write("03.Mugoonghwa",
          "술래의 운동장: eye and key (MultiTouch), the shaken bottle (ShakeCoke), then stop-and-go "
          "(MugoonghwaManager) with the course's end-tag place; then the reward and the quiz.",
          "술래의 운동장", 100, [game], [camera, eyekey, coke, tagger, *sounds, mission],
          flowchart(variables, blocks))


if __name__ == "__main__":
    nonsense()
    spell()
    mugoonghwa()
