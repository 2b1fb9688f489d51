"""3D models of the game as binary glTF (assets/models/<name>.glb).

Every model faces +Z, stands on y = 0 and is centred in X and Z (metres). The eight buses
take length, width and axles from their tuning (assets/vehicles/bus_types.json through the
table below, which matches the renderer's built-in bus shapes); the driver's side is +X,
the passenger door on -X. Parts that move are nodes of their own with their pivot as the
node's translation: the doors ("door_front" hinged at the doorway's front edge,
"door_front_2" at its rear edge, "door_rear"), the stop arm, the wheels, and the limbs of
the children and the driver (pivots at the neck, shoulders, hips and knees). Paintable materials carry extras.paint_group (0 body / livery, 1 roof)."""

import math
import os
import random

from .glb import Model, rot_x, rot_y, rot_z, write_glb

BLACK = (0.06, 0.06, 0.07, 1.0)
TRIM = (0.12, 0.12, 0.13, 1.0)
GLASS = (0.10, 0.14, 0.20, 1.0)
LIT_WINDOW = (0.36, 0.45, 0.52, 1.0)
SCREEN = (0.10, 0.14, 0.20, 0.35)
TYRE = (0.07, 0.07, 0.07, 1.0)
HUB = (0.72, 0.72, 0.74, 1.0)
HEADLIGHT = (1.0, 0.97, 0.80, 1.0)
TAILLIGHT = (0.85, 0.05, 0.04, 1.0)
AMBER = (1.0, 0.55, 0.05, 1.0)
STOP_RED = (0.80, 0.05, 0.05, 1.0)
WHITE = (0.95, 0.95, 0.95, 1.0)
YELLOW = (1.0, 0.78, 0.05, 1.0)
SKIN = (0.93, 0.74, 0.60, 1.0)
DASH = (0.30, 0.31, 0.34, 1.0)

# type: length, width, height, nose, axles z, stripes, white roof, window height,
#       cab drop, roof unit, crossing arm, roof hatches, rear engine
BUSES = {
    1: (10.4, 2.45, 3.0, 1.6, (3.5, -2.6), 2, False, 1.0, 0.0, False, False, False, False),
    2: (7.6, 2.2, 2.9, 1.2, (2.5, -1.9), 1, True, 1.0, 0.6, False, False, False, False),
    3: (11.0, 2.5, 3.1, 0.0, (4.1, -2.3), 2, False, 1.0, 0.0, False, True, False, False),
    4: (8.4, 2.3, 2.95, 1.3, (2.8, -2.0), 3, False, 1.0, 0.0, False, False, True, False),
    5: (14.2, 2.55, 3.2, 1.8, (4.6, -2.9, -4.3), 3, False, 1.0, 0.0, False, False, True, False),
    6: (6.8, 2.0, 2.6, 0.9, (2.2, -1.6), 1, False, 1.3, 0.0, False, False, False, False),
    7: (12.8, 2.55, 3.3, 0.0, (4.4, -2.9), 2, True, 1.0, 0.0, False, False, True, True),
    8: (12.0, 2.55, 3.4, 0.0, (3.6, -2.4), 1, True, 1.45, 0.0, True, False, False, False),
}


def wheel_radius(height):
    return min(0.6, max(0.35, max(height, 1.8) * 0.17))


def add_wheel(model, name, centre, radius, width):
    """A tyre with a rounded tread, a hub and its nuts, axle along X."""
    tyre = model.material("tyre", TYRE)
    hub = model.material("hub", HUB)
    model.mesh(name, tyre, centre).cylinder((0, 0, 0), radius, width, rot_z(90), 20,
                                            bevel=radius * 0.25)
    m = model.mesh(name, hub, centre)
    for side in (-1, 1):
        m.cylinder((side * width * 0.5, 0, 0), radius * 0.58, 0.04, rot_z(90), 16)
        m.cylinder((side * width * 0.53, 0, 0), radius * 0.2, 0.05, rot_z(90), 10)


def bus(bus_type):
    (L, W, H, nose, axles, stripes, white_roof, window_height, cab_drop, roof_unit,
     crossing_arm, hatches, rear_engine) = BUSES[bus_type]
    model = Model()
    paint = model.material("paint", YELLOW, paint_group=0)
    roof_paint = model.material("roof", WHITE if white_roof else YELLOW,
                                paint_group=None if white_roof else 1)
    black = model.material("black", BLACK)
    glass = model.material("window", LIT_WINDOW, unlit=True)
    screen = model.material("windscreen", SCREEN)
    lamp = model.material("headlight", HEADLIGHT, unlit=True)
    tail = model.material("taillight", TAILLIGHT, unlit=True)
    amber = model.material("amber", AMBER, unlit=True)
    dash = model.material("cab", DASH, unlit=True)

    r = wheel_radius(H)
    floor_y = r * 0.9
    front, back = L / 2, -L / 2
    cabin_front = front - nose
    body_h = H - floor_y
    drop = min(cab_drop, body_h * 0.3)
    cab_len = 1.7 if drop > 0 else 0.0
    box_front = cabin_front - cab_len
    grow = min(1.6, max(0.6, window_height)) - 1.0
    win_bottom = floor_y + body_h * (0.52 - 0.38 * grow)
    win_top = floor_y + body_h * 0.90
    win_h = win_top - win_bottom
    win_y = (win_bottom + win_top) / 2

    body = model.mesh("body", paint)
    body_len = box_front - back
    body.box((0, floor_y + body_h / 2, (box_front + back) / 2), (W, body_h - 0.1, body_len),
             radius=0.22)
    # The roof cap sits inside the rounded shoulders, which show the body's paint.
    model.mesh("body", roof_paint).box((0, H - 0.08, (box_front + back) / 2),
                                       (W * 0.9, 0.16, body_len * 0.97), radius=0.07)
    if drop > 0:
        cab_h = body_h - drop
        body.box((0, floor_y + cab_h / 2, cabin_front - cab_len / 2),
                 (W * 0.96, cab_h, cab_len + 0.2), radius=0.2)
    if nose > 0.05:
        hood_h = body_h * 0.42
        body.box((0, floor_y + hood_h / 2, cabin_front + nose / 2 - 0.05),
                 (W * 0.86, hood_h, nose + 0.1), radius=0.2)
        model.mesh("body", black).box((0, floor_y + hood_h * 0.45, front - 0.02),
                                      (W * 0.5, hood_h * 0.55, 0.06), radius=0.02)
    trim = model.mesh("body", black)
    top_rail = min(0.38, (win_bottom - floor_y) / body_h - 0.06)
    for i, level in enumerate((top_rail, 0.10, 0.24)[:stripes]):
        for side in (-1, 1):
            trim.box((side * (W / 2 + 0.005), floor_y + body_h * level, (cabin_front + back) / 2),
                     (0.05, 0.11, cabin_front - back - 0.3), radius=0.02)
    # Windows: a row on each side behind the door, the windscreen, the rear window.
    row_start = cabin_front - 1.3
    row_end = back + (1.2 if rear_engine else 0.5)
    count = max(2, int((row_start - row_end) / 1.1))
    pitch = (row_start - row_end) / count
    win = model.mesh("body", glass)
    for i in range(count):
        z = row_start - pitch * (i + 0.5)
        for side in (-1, 1):
            win.box((side * (W / 2 + 0.005), win_y, z), (0.04, win_h, pitch * 0.82), radius=0.015)
    screen_top = win_top - drop
    screen_bottom = win_bottom - (drop * 0.5 if drop > 0 else 0.0)
    model.mesh("body", screen).box((0, (screen_bottom + screen_top) / 2, cabin_front + 0.01),
                                   (W * 0.88, screen_top - screen_bottom, 0.04))
    # Seen from outside the windscreen is dark glass: a panel facing forward only, which
    # the driver, behind it, does not see (its back is culled).
    sw = W * 0.86
    model.mesh("body", model.material("windscreen_outside", GLASS)).quad(
        (-sw / 2, screen_bottom + 0.01, cabin_front + 0.005), (sw, 0, 0),
        (0, screen_top - screen_bottom - 0.02, 0))
    model.mesh("body", screen).box((W / 2 + 0.01, (screen_bottom + screen_top) / 2,
                                    cabin_front - 0.6), (0.05, screen_top - screen_bottom, 0.8))
    if rear_engine:
        trim.box((0, floor_y + body_h * 0.3, back - 0.02), (W * 0.8, body_h * 0.3, 0.06))
    else:
        win.box((0, win_y, back - 0.01), (W * 0.7, win_h * 0.8, 0.06), radius=0.02)
    # The cab seen from the driver's seat (drawn unlit: it sits in the roof's shadow).
    cab = model.mesh("cab", dash)
    driver_x = W * 0.25
    cab.box((0, screen_bottom - 0.2, cabin_front - 0.3), (W * 0.92, 0.4, 0.56), radius=0.05)
    cab.box((driver_x, screen_bottom + 0.06, cabin_front - 0.42), (0.7, 0.12, 0.3), radius=0.04)
    cab.box((driver_x, screen_bottom - 0.5, cabin_front - 1.55), (0.55, 0.12, 0.5), radius=0.04)
    cab.box((driver_x, screen_bottom - 0.1, cabin_front - 1.85), (0.55, 0.75, 0.1), radius=0.04)
    hub = (driver_x, screen_bottom - 0.08, cabin_front - 0.75)
    wheel = model.mesh("cab", model.material("steering", BLACK, unlit=True))
    wheel.cylinder(hub, 0.23, 0.04, rot_x(-55), 18)
    wheel.box((driver_x, screen_bottom - 0.22, cabin_front - 0.58), (0.07, 0.07, 0.45),
              rot_x(-35))
    for side in (-1, 1):
        model.mesh("cab", model.material("gauge", WHITE, unlit=True)).cylinder(
            (driver_x + side * 0.13, screen_bottom + 0.05, cabin_front - 0.575), 0.05, 0.01,
            rot_x(90), 12)
        trim.box((side * W * 0.45, (screen_bottom + screen_top) / 2, cabin_front - 0.02),
                 (0.12, screen_top - screen_bottom + 0.1, 0.1))
    trim.box((0, screen_top + 0.04, cabin_front - 0.02), (W * 0.96, 0.12, 0.1))

    # Passenger door (-X) in two leaves that swing out from the middle: "door_front" hinged
    # at the doorway's front edge, "door_front_2" at its rear edge; and the rear door.
    door_h = body_h * 0.86
    door_centre_z = cabin_front - 0.65
    door_y = floor_y + body_h * 0.47
    for node, hinge_z, offset in (("door_front", door_centre_z + 0.45, -0.225),
                                  ("door_front_2", door_centre_z - 0.45, 0.225)):
        hinge = (-W / 2 - 0.01, door_y, hinge_z)
        # A glass leaf in a thin black frame: rails at the top, middle and foot, stiles.
        model.mesh(node, glass, hinge).box((0, 0, offset), (0.04, door_h, 0.4))
        f = model.mesh(node, black, hinge)
        for y in (door_h * 0.47, -door_h * 0.05, -door_h * 0.44):
            f.box((-0.015, y, offset), (0.03, 0.08, 0.42))
        for dz in (-0.2, 0.2):
            f.box((-0.015, 0, offset + dz), (0.03, door_h, 0.03))
    # Emergency door across the back: a painted leaf with a window, hinged on the +X side.
    rear_hinge = (W * 0.3, floor_y + body_h * 0.5, back - 0.01)
    if not rear_engine:
        door_w = W * 0.56
        model.mesh("door_rear", paint, rear_hinge).box((-door_w / 2, -body_h * 0.05, -0.03),
                                                       (door_w, body_h * 0.86, 0.04),
                                                       radius=0.015)
        model.mesh("door_rear", glass, rear_hinge).box(
            (-door_w / 2, win_y - rear_hinge[1], -0.06), (door_w * 0.8, win_h * 0.75, 0.03),
            radius=0.01)
        model.mesh("door_rear", black, rear_hinge).box(
            (-door_w * 0.85, -body_h * 0.12, -0.07), (0.16, 0.05, 0.05))

    # Roof details, bumpers, lamps, mirrors.
    if roof_unit:
        model.mesh("body", model.material("roof_unit", (0.82, 0.83, 0.85, 1.0))).box(
            (0, H + 0.18, (box_front + back) / 2 + 0.5), (W * 0.62, 0.36, 2.4), radius=0.12)
    if hatches:
        hm = model.mesh("body", model.material("hatch", (0.25, 0.25, 0.27, 1.0)))
        for f in (0.3, 0.7):
            hm.box((0, H + 0.03, box_front - (box_front - back) * f), (0.8, 0.06, 0.8),
                   radius=0.02)
    for z in (front + 0.06, back - 0.06):
        trim.box((0, floor_y + 0.12, z), (W * 1.02, 0.24, 0.16), radius=0.06)
    if crossing_arm:
        model.mesh("crossing_arm", model.material("gate", AMBER)).box(
            (-W * 0.2, floor_y + 0.3, front + 0.17), (W * 0.55, 0.07, 0.06), radius=0.02)
    lamp_y = floor_y + body_h * (0.3 if nose > 0.05 else 0.2)
    for side in (-1, 1):
        x = side * W * (0.34 if nose > 0.05 else 0.38)
        model.mesh("body", lamp).cylinder((x, lamp_y, front + 0.01), 0.14, 0.06, rot_x(90), 14)
        model.mesh("body", tail).box((side * W * 0.4, floor_y + body_h * 0.25, back - 0.02),
                                     (0.22, 0.32, 0.05), radius=0.02)
        for z, top in ((cabin_front + 0.03, H - drop), (back - 0.03, H)):
            model.mesh("body", amber if side < 0 else tail).cylinder(
                (side * W * 0.3, top - 0.14, z), 0.1, 0.06, rot_x(90), 12)
        # Mirror: an arm out from the corner and a tall rounded glass.
        mx = side * (W / 2 + 0.28)
        trim.box((side * (W / 2 + 0.14), win_y - drop + 0.25, cabin_front + 0.12),
                 (0.28, 0.04, 0.04))
        trim.box((mx, win_y - drop, cabin_front + 0.15), (0.08, 0.42, 0.22), radius=0.04)
    # Stop arm folded on the driver's side (+X): an octagonal red sign with a white ring.
    arm_z = cabin_front - 1.6
    pivot = (W / 2 + 0.05, win_bottom - 0.2, arm_z + 0.25)
    model.mesh("stop_arm", black, pivot).box((0, 0, -0.25), (0.04, 0.1, 0.5))
    model.mesh("stop_arm", model.material("stop_sign", STOP_RED), pivot).cylinder(
        (0.03, 0, -0.35), 0.25, 0.03, rot_z(90), 8)
    model.mesh("stop_arm", model.material("stop_ring", WHITE), pivot).cylinder(
        (0.05, 0, -0.35), 0.18, 0.01, rot_z(90), 8)

    track = W / 2 - 0.18
    names = ["front", "rear", "third"]
    for i, z in enumerate(axles):
        for side, label in ((-1, "right"), (1, "left")):
            add_wheel(model, "wheel_%s_%s" % (names[i], label), (side * track, r, z), r, 0.34)
    return model


def wheel():
    model = Model()
    add_wheel(model, "wheel", (0, 0.5, 0), 0.5, 0.34)
    return model


# The six looks of the children (as the renderer's built-in pose models): shirt, trousers,
# hair, backpack, skin, hair style (0 short, 1 long, 2 ponytail).
CHILD_LOOKS = [
    ((0.85, 0.2, 0.2), (0.2, 0.25, 0.45), (0.25, 0.15, 0.08), (0.1, 0.45, 0.9),
     (0.93, 0.74, 0.60), 0),
    ((0.95, 0.8, 0.15), (0.15, 0.35, 0.2), (0.9, 0.75, 0.35), (0.8, 0.2, 0.55),
     (0.96, 0.8, 0.68), 1),
    ((0.2, 0.6, 0.3), (0.3, 0.3, 0.32), (0.08, 0.06, 0.05), (0.95, 0.5, 0.1),
     (0.55, 0.38, 0.26), 0),
    ((0.55, 0.3, 0.75), (0.12, 0.15, 0.3), (0.45, 0.2, 0.08), (0.15, 0.7, 0.6),
     (0.85, 0.65, 0.5), 2),
    ((0.95, 0.95, 0.95), (0.55, 0.3, 0.15), (0.6, 0.3, 0.1), (0.85, 0.1, 0.1),
     (0.93, 0.74, 0.60), 0),
    ((0.15, 0.55, 0.85), (0.85, 0.4, 0.55), (0.12, 0.08, 0.06), (0.95, 0.85, 0.2),
     (0.42, 0.28, 0.2), 1),
]


def person(height, shirt_rgb, trousers_rgb, hair_rgb, skin_rgb, backpack_rgb=None,
           hair_style=0, cap=False, knees=True):
    """A person `height` metres tall standing on y = 0, facing +Z. Moving parts are nodes
    of their own: "leg_left" / "leg_right" turning at the hips, "shin_left" / "shin_right"
    at the knees (with `knees`; else the leg is one piece), "arm_left" / "arm_right" at
    the shoulders, "head" and "hair" at the neck; "body" and "backpack" stay. The game
    knows these joints (ChildLook): hips at 0.8 / 1.7 of the height, knees at 0.52 of the
    hips. The shirt is paintable."""
    k = height / 1.7
    model = Model()
    shirt = model.material("shirt", shirt_rgb + (1.0,), paint_group=0)
    trousers = model.material("trousers", trousers_rgb + (1.0,))
    skin = model.material("skin", skin_rgb + (1.0,))
    hair = model.material("hair", hair_rgb + (1.0,))
    shoe = model.material("shoes", (0.12, 0.1, 0.1, 1.0))
    leg_h = 0.8 * k
    hip_y = leg_h
    knee_y = hip_y * 0.52
    body_y = leg_h + 0.3 * k
    head_y = leg_h + 0.7 * k
    for side, label in ((-1, "right"), (1, "left")):
        hip = (side * 0.09 * k, hip_y, 0.0)
        if knees:
            thigh = hip_y - knee_y
            model.mesh("leg_" + label, trousers, hip).box(
                (0, -thigh * 0.5 + 0.01 * k, 0), (0.15 * k, thigh + 0.04 * k, 0.17 * k),
                radius=0.05 * k)
            knee = (side * 0.09 * k, knee_y, 0.0)
            model.mesh("shin_" + label, trousers, knee).box(
                (0, -knee_y * 0.5 + 0.04 * k, 0), (0.14 * k, knee_y - 0.02 * k, 0.16 * k),
                radius=0.05 * k)
            model.mesh("shin_" + label, shoe, knee).box((0, -knee_y + 0.04 * k, 0.04 * k),
                                                        (0.16 * k, 0.09 * k, 0.26 * k),
                                                        radius=0.04 * k)
        else:
            model.mesh("leg_" + label, trousers, hip).box((0, -leg_h * 0.45, 0),
                                                          (0.15 * k, leg_h * 0.9, 0.17 * k),
                                                          radius=0.05 * k)
            model.mesh("leg_" + label, shoe, hip).box((0, -leg_h + 0.04 * k, 0.04 * k),
                                                      (0.16 * k, 0.09 * k, 0.26 * k),
                                                      radius=0.04 * k)
        shoulder = (side * 0.25 * k, body_y + 0.22 * k, 0.0)
        model.mesh("arm_" + label, shirt, shoulder).box((0, -0.12 * k, 0),
                                                        (0.11 * k, 0.28 * k, 0.12 * k),
                                                        radius=0.05 * k)
        model.mesh("arm_" + label, skin, shoulder).box((0, -0.38 * k, 0),
                                                       (0.09 * k, 0.26 * k, 0.1 * k),
                                                       radius=0.04 * k)
    model.mesh("body", shirt).box((0, body_y, 0), (0.4 * k, 0.6 * k, 0.25 * k), radius=0.1 * k)
    model.mesh("body", trousers).box((0, leg_h + 0.02 * k, 0), (0.36 * k, 0.12 * k, 0.22 * k),
                                     radius=0.05 * k)
    neck = (0.0, body_y + 0.3 * k, 0.0)
    hy = head_y - neck[1]
    model.mesh("head", skin, neck).ellipsoid((0, hy, 0), (0.14 * k, 0.16 * k, 0.14 * k))
    hm = model.mesh("hair", hair, neck)
    hm.ellipsoid((0, hy + 0.05 * k, -0.02 * k), (0.15 * k, 0.12 * k, 0.15 * k))
    # A fringe over the forehead shows which way the person faces.
    hm.box((0, hy + 0.1 * k, 0.1 * k), (0.2 * k, 0.05 * k, 0.06 * k), radius=0.02 * k)
    if hair_style == 1:
        hm.box((0, hy - 0.07 * k, -0.11 * k), (0.26 * k, 0.28 * k, 0.07 * k), radius=0.03 * k)
    elif hair_style == 2:
        hm.ellipsoid((0, hy + 0.02 * k, -0.18 * k), (0.06 * k, 0.07 * k, 0.06 * k), segments=10)
    eyes = model.mesh("head", model.material("eyes", (0.05, 0.05, 0.08, 1.0)), neck)
    for side in (-1, 1):
        eyes.ellipsoid((side * 0.05 * k, hy + 0.01 * k, 0.13 * k),
                       (0.018 * k, 0.022 * k, 0.01 * k), segments=8)
    if cap:
        navy = model.material("cap", (0.1, 0.15, 0.35, 1.0))
        cm = model.mesh("hair", navy, neck)
        cm.cylinder((0, hy + 0.1 * k, 0), 0.155 * k, 0.08 * k, segments=18)
        cm.box((0, hy + 0.075 * k, 0.17 * k), (0.2 * k, 0.02 * k, 0.12 * k), radius=0.01 * k)
    if backpack_rgb is not None:
        pack = model.mesh("backpack", model.material("backpack", backpack_rgb + (1.0,)))
        pack.box((0, body_y + 0.03 * k, -0.2 * k), (0.32 * k, 0.4 * k, 0.16 * k),
                 radius=0.06 * k)
        for side in (-1, 1):
            pack.box((side * 0.12 * k, body_y + 0.1 * k, -0.1 * k),
                     (0.04 * k, 0.5 * k, 0.04 * k))
    return model


def child(look=0):
    """A child 1.2 m tall in one of the six looks."""
    shirt, trousers, hair, bag, skin, style = CHILD_LOOKS[look]
    return person(1.2, shirt, trousers, hair, skin, backpack_rgb=bag, hair_style=style)


def driver():
    """The bus driver, 1.78 m tall: blue shirt, dark trousers, a cap; legs in one piece."""
    return person(1.78, (0.2, 0.35, 0.65), (0.15, 0.15, 0.2), (0.25, 0.15, 0.08),
                  (0.93, 0.76, 0.62), cap=True, knees=False)


def crown_jitter(seed):
    rng = random.Random(seed)
    bumps = {}

    def f(i, j):
        if (i, j) not in bumps:
            bumps[(i, j)] = 0.9 + rng.random() * 0.2
        return bumps[(i, j)]
    return f


def tree_broadleaf():
    model = Model()
    bark = model.material("bark", (0.42, 0.28, 0.15, 1.0))
    leaves = model.material("leaves", (0.22, 0.55, 0.2, 1.0), paint_group=0)
    model.mesh("trunk", bark).lathe([(0.24, 0.0), (0.17, 0.4), (0.15, 2.2), (0.09, 3.2)],
                                    (0, 0, 0), segments=10)
    crown = model.mesh("crown", leaves)
    for (x, y, z), rad, seed in (((0, 3.4, 0), (1.35, 1.2, 1.35), 1),
                                 ((0.55, 4.3, 0.2), (0.95, 0.85, 0.95), 2),
                                 ((-0.5, 4.0, -0.35), (0.85, 0.8, 0.85), 3)):
        crown.ellipsoid((x, y, z), rad, segments=12, jitter=crown_jitter(seed))
    return model


def tree_pine():
    model = Model()
    bark = model.material("bark", (0.36, 0.24, 0.14, 1.0))
    needles = model.material("needles", (0.12, 0.38, 0.2, 1.0), paint_group=0)
    model.mesh("trunk", bark).cylinder((0, 0.75, 0), 0.16, 1.5, segments=8)
    crown = model.mesh("crown", needles)
    for y, radius, height in ((1.0, 1.6, 2.4), (2.2, 1.25, 2.1), (3.3, 0.9, 1.9)):
        crown.cone((0, y, 0), radius, height, segments=12)
    return model


def tree_birch():
    model = Model()
    bark = model.material("bark", (0.88, 0.87, 0.82, 1.0))
    marks = model.material("bark_marks", (0.15, 0.15, 0.15, 1.0))
    leaves = model.material("leaves", (0.45, 0.66, 0.25, 1.0), paint_group=0)
    model.mesh("trunk", bark).lathe([(0.14, 0.0), (0.11, 2.0), (0.07, 4.0)], (0, 0, 0),
                                    segments=10)
    rng = random.Random(7)
    m = model.mesh("trunk", marks)
    for i in range(6):
        a = rng.random() * 360
        y = 0.4 + i * 0.55
        radius = 0.13 - y * 0.012  # the trunk's, where the mark sits
        m.box((radius * math.cos(math.radians(a)), y, -radius * math.sin(math.radians(a))),
              (0.03, 0.05, 0.16), rot_y(a))
    model.mesh("crown", leaves).ellipsoid((0, 4.1, 0), (1.0, 1.8, 1.0), segments=12,
                                          jitter=crown_jitter(11))
    return model


def tree_far(kind):
    """The few-polygon tree drawn far from the camera: the same colours and outline."""
    model = Model()
    bark_colour, crown_colour = {"tree": ((0.42, 0.28, 0.15, 1.0), (0.22, 0.55, 0.2, 1.0)),
                                 "tree_pine": ((0.36, 0.24, 0.14, 1.0), (0.12, 0.38, 0.2, 1.0)),
                                 "tree_birch": ((0.88, 0.87, 0.82, 1.0),
                                                (0.45, 0.66, 0.25, 1.0))}[kind]
    bark = model.material("bark", bark_colour)
    leaves = model.material("leaves", crown_colour, paint_group=0)
    crown = model.mesh("crown", leaves)
    if kind == "tree_pine":
        model.mesh("trunk", bark).cylinder((0, 0.75, 0), 0.16, 1.5, segments=5)
        crown.cone((0, 1.0, 0), 1.6, 4.2, segments=6)
    elif kind == "tree_birch":
        model.mesh("trunk", bark).cylinder((0, 1.6, 0), 0.12, 3.2, segments=5)
        crown.ellipsoid((0, 4.1, 0), (1.0, 1.8, 1.0), segments=6)
    else:
        model.mesh("trunk", bark).cylinder((0, 1.4, 0), 0.18, 2.8, segments=5)
        crown.ellipsoid((0, 3.8, 0), (1.5, 1.6, 1.5), segments=6)
    return model


def house_far(kind):
    """The house seen from afar: walls, roof, door, and the windows as flat dark panes."""
    full = house(kind)
    model = Model()
    keep = {"walls", "roof", "door", "chimney", "garage_door", "window"}
    for index, material in enumerate(full.materials):
        if material["name"] in keep:
            model.material(material["name"], material["colour"], material["unlit"],
                           material["paint_group"])
    src = full.nodes[0][2]
    for index, material in enumerate(full.materials):
        if material["name"] not in keep or material["name"] == "window":
            continue
        mine = model.material(material["name"], material["colour"])
        model.node("house")[2][mine] = src[index]
    return model


def house(kind):
    """Houses on the 8 x 6 m footprint the house prefab's collider expects."""
    model = Model()
    walls_colour = {1: (0.92, 0.86, 0.74, 1.0), 2: (0.78, 0.84, 0.9, 1.0),
                    3: (0.86, 0.62, 0.5, 1.0)}[kind]
    walls = model.material("walls", walls_colour, paint_group=0)
    roof = model.material("roof", {1: (0.62, 0.2, 0.16, 1.0), 2: (0.3, 0.32, 0.36, 1.0),
                                   3: (0.4, 0.25, 0.18, 1.0)}[kind])
    frame = model.material("frame", WHITE)
    glass = model.material("window", (0.55, 0.65, 0.72, 1.0), unlit=True)
    door = model.material("door", (0.36, 0.22, 0.12, 1.0))
    stone = model.material("base", (0.5, 0.5, 0.5, 1.0))
    storeys = 2 if kind == 2 else 1
    wall_h = 3.0 * storeys + 0.2
    w, d = (8.0, 6.0) if kind != 3 else (7.6, 6.0)
    model.mesh("house", stone).box((0, 0.15, 0), (w + 0.1, 0.3, d + 0.1))
    model.mesh("house", walls).box((0, wall_h / 2, 0), (w, wall_h, d), radius=0.04)
    r = model.mesh("house", roof)
    if kind == 3:
        # Flat roof with an overhang and a low parapet.
        r.box((0, wall_h + 0.12, 0), (w + 0.6, 0.24, d + 0.6), radius=0.04)
    else:
        pitch = 2.0 if kind == 1 else 1.6
        half = w / 2 + 0.35
        slope = math.degrees(math.atan2(pitch, half))
        length = math.hypot(half, pitch)
        for side in (-1, 1):
            r.box((side * half / 2, wall_h + pitch / 2 + 0.05, 0), (length + 0.1, 0.14, d + 0.6),
                  rot_z(-side * slope), radius=0.03)
        model.mesh("house", walls).prism((0, wall_h, 0), w, pitch * (w / 2) / half, d - 0.02)
        model.mesh("house", model.material("chimney", (0.55, 0.3, 0.25, 1.0))).box(
            (w * 0.28, wall_h + pitch * 0.8, -1.0), (0.6, 1.6, 0.6))
    # Front door (+Z) with a step, and windows with white frames on every side.
    model.mesh("house", door).box((0, 1.05 + 0.3, d / 2 + 0.02), (1.0, 2.1, 0.08), radius=0.02)
    model.mesh("house", stone).box((0, 0.3, d / 2 + 0.4), (1.6, 0.2, 0.8))
    fr = model.mesh("house", frame)
    gl = model.mesh("house", glass)
    for storey in range(storeys):
        y = 1.9 + storey * 3.0
        xs = (-2.5, 2.5) if storey == 0 else (-2.5, 0.0, 2.5)
        for x in xs:
            for z, face in ((d / 2, 1), (-d / 2, -1)):
                fr.box((x, y, z + face * 0.03), (1.4, 1.2, 0.06))
                gl.box((x, y, z + face * 0.06), (1.15, 0.95, 0.04))
        for x in (-d / 4, d / 4):
            for side in (-1, 1):
                fr.box((side * (w / 2 + 0.03), y, x), (0.06, 1.2, 1.2))
                gl.box((side * (w / 2 + 0.06), y, x), (0.04, 0.95, 0.95))
    if kind == 3:
        model.mesh("house", model.material("garage_door", (0.85, 0.85, 0.82, 1.0))).box(
            (-w / 2 - 0.02, 1.2 + 0.3, 0), (0.06, 2.2, 2.6))
    return model


def school():
    """The school: a two-storey building 24 x 10 m with an entrance, a clock and a flag,
    in front of it a yard with a fence and a hoop (+Z is the building's front)."""
    model = Model()
    brick = model.material("brick", (0.72, 0.36, 0.26, 1.0), paint_group=0)
    trim = model.material("trim", (0.9, 0.88, 0.82, 1.0))
    glass = model.material("window", (0.55, 0.66, 0.74, 1.0), unlit=True)
    roof = model.material("roof", (0.28, 0.3, 0.32, 1.0))
    yard = model.material("yard", (0.36, 0.37, 0.39, 1.0))
    lines = model.material("yard_lines", (0.95, 0.95, 0.9, 1.0))
    metal = model.material("metal", (0.55, 0.57, 0.6, 1.0))
    bw, bd, bh = 24.0, 10.0, 7.4
    z0 = -6.0  # building centre; the yard lies in front, +Z
    b = model.mesh("building", brick)
    b.box((0, bh / 2, z0), (bw, bh, bd), radius=0.05)
    b.box((0, (bh + 1.6) / 2, z0 + bd / 2 + 0.9), (5.0, bh + 1.6, 1.8), radius=0.05)
    model.mesh("building", roof).box((0, bh + 0.15, z0), (bw + 0.4, 0.3, bd + 0.4))
    model.mesh("building", roof).box((0, bh + 1.75, z0 + bd / 2 + 0.9), (5.4, 0.3, 2.2))
    t = model.mesh("building", trim)
    t.box((0, 3.7, z0 + bd / 2 + 0.02), (bw + 0.02, 0.25, 0.06))
    g = model.mesh("building", glass)
    for floor_y in (2.0, 5.6):
        for i in range(8):
            x = -bw / 2 + 1.6 + i * 2.9
            if abs(x) < 3.0:
                continue
            t.box((x, floor_y, z0 + bd / 2 + 0.03), (1.9, 1.7, 0.06))
            g.box((x, floor_y, z0 + bd / 2 + 0.06), (1.6, 1.4, 0.04))
            t.box((x, floor_y, z0 - bd / 2 - 0.03), (1.9, 1.7, 0.06))
            g.box((x, floor_y, z0 - bd / 2 - 0.06), (1.6, 1.4, 0.04))
    front = z0 + bd / 2 + 1.8
    t.box((0, 1.4, front + 0.03), (2.8, 2.8, 0.06))
    model.mesh("building", model.material("entrance", (0.2, 0.3, 0.4, 1.0))).box(
        (0, 1.3, front + 0.06), (2.4, 2.6, 0.04))
    t.box((0, 0.1, front + 1.0), (4.0, 0.2, 2.0))
    # Clock over the entrance.
    t.cylinder((0, 6.4, front + 0.05), 0.7, 0.1, rot_x(90), 20)
    hands = model.mesh("building", model.material("clock_hands", BLACK))
    hands.box((0, 6.6, front + 0.12), (0.06, 0.45, 0.03))
    hands.box((0.18, 6.4, front + 0.12), (0.4, 0.05, 0.03))
    # Yard: asphalt with painted lines, a fence round it, a hoop and a flagpole.
    model.mesh("yard", yard).box((0, 0.02, 6.0), (bw, 0.04, 14.0))
    ln = model.mesh("yard", lines)
    for x0, z0l, sx, sz in ((0, 6.0, 0.12, 13.0), (-6, 6.0, 0.1, 6.0), (6, 6.0, 0.1, 6.0)):
        ln.box((x0, 0.045, z0l), (sx, 0.01, sz))
    ln.box((0, 0.045, 3.0), (12.0, 0.01, 0.1))
    ln.box((0, 0.045, 9.0), (12.0, 0.01, 0.1))
    fence = model.mesh("yard", metal)
    for x in (-bw / 2, bw / 2):
        fence.box((x, 0.9, 6.0), (0.05, 0.05, 14.0))
        fence.box((x, 0.3, 6.0), (0.05, 0.05, 14.0))
        for i in range(15):
            fence.cylinder((x, 0.6, -1.0 + i * 1.0), 0.03, 1.2, segments=6)
    for i in range(25):
        x = -bw / 2 + i * 1.0
        if abs(x) < 2.5:
            continue
        fence.cylinder((x, 0.6, 13.0), 0.03, 1.2, segments=6)
    for sx, length in ((-bw / 4 - 1.25, bw / 2 - 2.5), (bw / 4 + 1.25, bw / 2 - 2.5)):
        fence.box((sx, 0.9, 13.0), (length, 0.05, 0.05))
        fence.box((sx, 0.3, 13.0), (length, 0.05, 0.05))
    fence.cylinder((9.0, 1.6, 6.0), 0.06, 3.2, segments=8)
    model.mesh("yard", model.material("hoop", (0.95, 0.4, 0.1, 1.0))).box(
        (9.0, 3.0, 5.6), (1.2, 0.8, 0.05))
    fence.cylinder((-9.0, 4.0, 11.0), 0.06, 8.0, segments=8)
    model.mesh("yard", model.material("flag", (0.15, 0.35, 0.75, 1.0))).box(
        (-8.3, 7.3, 11.0), (1.3, 0.8, 0.03))
    return model


def bus_stop():
    """A shelter 3 m wide open to +Z, with a bench and a sign on a pole at +X."""
    model = Model()
    metal = model.material("metal", (0.35, 0.38, 0.42, 1.0))
    glass = model.material("glass", (0.6, 0.75, 0.85, 0.45))
    roof = model.material("roof", (0.85, 0.86, 0.88, 1.0))
    wood = model.material("bench", (0.55, 0.36, 0.2, 1.0))
    sign = model.material("sign", (0.1, 0.5, 0.2, 1.0), unlit=True)
    m = model.mesh("shelter", metal)
    for x in (-1.45, 1.45):
        for z in (-0.7, 0.55):
            m.box((x, 1.2, z), (0.08, 2.4, 0.08), radius=0.02)
    model.mesh("shelter", roof).box((0, 2.45, -0.05), (3.2, 0.1, 1.6), radius=0.04)
    g = model.mesh("shelter", glass)
    g.box((0, 1.3, -0.72), (2.8, 2.0, 0.03))
    for x in (-1.45, 1.45):
        g.box((x, 1.3, -0.08), (0.03, 2.0, 1.2))
    model.mesh("shelter", wood).box((0, 0.48, -0.45), (2.4, 0.07, 0.42), radius=0.02)
    m.box((0, 0.23, -0.45), (2.2, 0.45, 0.06))
    m.cylinder((1.8, 1.4, 0.1), 0.04, 2.8, segments=8)
    model.mesh("shelter", sign).box((1.8, 2.6, 0.1), (0.05, 0.45, 0.6), radius=0.02)
    return model


def fence(kind):
    """A 4 m fence section along X: white pickets or a rail fence."""
    model = Model()
    if kind == "picket":
        wood = model.material("paint", (0.95, 0.95, 0.92, 1.0), paint_group=0)
        m = model.mesh("fence", wood)
        for i in range(17):
            m.box((-2.0 + i * 0.25, 0.5, 0), (0.09, 1.0, 0.03))
            m.box((-2.0 + i * 0.25, 1.0, 0), (0.064, 0.064, 0.03), rot_z(45))
        for y in (0.3, 0.75):
            m.box((0, y, -0.03), (4.1, 0.08, 0.03))
    else:
        wood = model.material("wood", (0.5, 0.36, 0.22, 1.0), paint_group=0)
        m = model.mesh("fence", wood)
        for x in (-2.0, 0.0, 2.0):
            m.box((x, 0.6, 0), (0.14, 1.2, 0.14), radius=0.02)
        for y in (0.45, 0.95):
            m.box((0, y, 0.08), (4.1, 0.12, 0.05), radius=0.02)
    return model


def car(kind):
    """Parked cars facing +Z: a saloon and a small van, paint in group 0."""
    model = Model()
    colour = {"saloon": (0.2, 0.35, 0.7, 1.0), "van": (0.85, 0.85, 0.82, 1.0)}[kind]
    paint = model.material("paint", colour, paint_group=0)
    glass = model.material("window", GLASS)
    black = model.material("black", BLACK)
    lamp = model.material("headlight", HEADLIGHT, unlit=True)
    tail = model.material("taillight", TAILLIGHT, unlit=True)
    L, W = (4.4, 1.8) if kind == "saloon" else (4.8, 1.95)
    r = 0.33
    body = model.mesh("body", paint)
    body.box((0, 0.62, 0), (W, 0.62, L), radius=0.2)
    # The cabin: glass all round under a thin painted roof.
    if kind == "saloon":
        cabin = ((0, 1.14, -0.25), (W * 0.86, 0.5, L * 0.46))
    else:
        cabin = ((0, 1.3, -0.35), (W * 0.94, 0.82, L * 0.74))
    model.mesh("body", glass).box(cabin[0], cabin[1], radius=0.12)
    top = cabin[0][1] + cabin[1][1] / 2
    body.box((0, top, cabin[0][2]), (cabin[1][0] + 0.04, 0.08, cabin[1][2] + 0.04),
             radius=0.03)
    for side in (-1, 1):
        model.mesh("body", lamp).box((side * W * 0.32, 0.7, L / 2 + 0.01), (0.34, 0.14, 0.06),
                                     radius=0.03)
        model.mesh("body", tail).box((side * W * 0.34, 0.72, -L / 2 - 0.01), (0.3, 0.14, 0.06),
                                     radius=0.03)
        model.mesh("body", black).box((side * (W / 2 + 0.08), 1.0, L * 0.16), (0.14, 0.1, 0.14),
                                      radius=0.03)
    model.mesh("body", black).box((0, 0.4, L / 2), (W * 0.96, 0.18, 0.12), radius=0.05)
    model.mesh("body", black).box((0, 0.4, -L / 2), (W * 0.96, 0.18, 0.12), radius=0.05)
    for z, zl in ((L * 0.32, "front"), (-L * 0.32, "rear")):
        for side, label in ((-1, "right"), (1, "left")):
            add_wheel(model, "wheel_%s_%s" % (zl, label), (side * (W / 2 - 0.12), r, z), r, 0.22)
    return model


def road_marking(kind):
    """Flat white markings lying 1 cm over the road (y = 0.01), centred on the origin:
    a zebra crossing 7 m across the road (along X), a stop line, an arrow."""
    model = Model()
    paint = model.material("marking", (0.93, 0.93, 0.9, 1.0))
    m = model.mesh("marking", paint)

    def flat(x, z, sx, sz):
        m.quad((x - sx / 2, 0.01, z + sz / 2), (sx, 0, 0), (0, 0, -sz))

    if kind == "crossing":
        for i in range(7):
            flat(-3.0 + i * 1.0, 0.0, 0.5, 3.0)
    elif kind == "stop_line":
        flat(0.0, 0.0, 3.5, 0.4)
    else:  # arrow pointing +Z
        flat(0.0, -0.6, 0.25, 2.2)
        for side in (-1, 1):
            m.box((side * 0.3, 0.008, 0.7), (0.8, 0.004, 0.22), rot_y(side * 45))
    return model


MODELS = [("school_bus", lambda: bus(1))]
MODELS += [("school_bus_%d" % t, (lambda t=t: bus(t))) for t in range(1, 9)]
MODELS += [
    ("wheel", wheel), ("child", child), ("driver", driver),
    ("tree", tree_broadleaf), ("tree_pine", tree_pine), ("tree_birch", tree_birch),
    ("house", lambda: house(1)), ("house_2", lambda: house(2)), ("house_3", lambda: house(3)),
    ("tree_far", lambda: tree_far("tree")), ("tree_pine_far", lambda: tree_far("tree_pine")),
    ("tree_birch_far", lambda: tree_far("tree_birch")),
    ("house_far", lambda: house_far(1)), ("house_2_far", lambda: house_far(2)),
    ("house_3_far", lambda: house_far(3)),
    ("school", school), ("bus_stop", bus_stop),
    ("fence", lambda: fence("picket")), ("fence_rail", lambda: fence("rail")),
    ("car", lambda: car("saloon")), ("car_van", lambda: car("van")),
    ("road_marking_crossing", lambda: road_marking("crossing")),
    ("road_marking_stop_line", lambda: road_marking("stop_line")),
    ("road_marking_arrow", lambda: road_marking("arrow")),
]
MODELS += [("child_%d" % look, (lambda look=look: child(look))) for look in range(6)]


def generate(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for name in os.listdir(out_dir):
        if name.endswith(".glb"):
            os.remove(os.path.join(out_dir, name))
    total = 0
    for name, make in MODELS:
        size = write_glb(make(), os.path.join(out_dir, name + ".glb"))
        print("  models/%s.glb  %d bytes" % (name, size))
        total += size
    return total
