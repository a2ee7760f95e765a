"""Prints the accessibility tree of the running quillora as AT-SPI gives it to a
screen reader: role, name, description, numeric value and text of every object
(two entries of a list, then their number). With --menu ITEM, first presses the
menu item of that name (for example Интерфейс) through its AT-SPI action."""
import argparse
import sys
import time

import pyatspi


def find_app():
    for _ in range(100):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "quillora":
                return app
        time.sleep(0.1)
    sys.exit("quillora did not appear on the accessibility bus")


def describe(obj):
    line = f"{obj.getRoleName()} name={obj.name!r}"
    if obj.description:
        line += f" desc={obj.description!r}"
    try:
        line += f" value={obj.queryValue().currentValue:g}"
    except NotImplementedError:
        pass
    try:
        text = obj.queryText()
        line += f" text={text.getText(0, -1)!r}"
    except NotImplementedError:
        pass
    return line


def dump(obj, depth=0):
    print("  " * depth + describe(obj))
    children = [c for c in obj if c is not None]
    if obj.getRole() == pyatspi.ROLE_LIST and len(children) > 2:
        for child in children[:2]:
            dump(child, depth + 1)
        print("  " * (depth + 1) + f"... {len(children)} entries")
        return
    for child in children:
        dump(child, depth + 1)


def walk(obj):
    yield obj
    for child in obj:
        if child is not None:
            yield from walk(child)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--menu")
    args = parser.parse_args()
    app = find_app()
    time.sleep(1.5)  # the windows are drawn and the lists filled
    if args.menu:
        item = next((o for o in walk(app) if o.getRole() == pyatspi.ROLE_MENU_ITEM and o.name == args.menu), None)
        if item is None:
            sys.exit(f"no menu item {args.menu}")
        item.queryAction().doAction(0)
        time.sleep(1.0)
    dump(app)


main()
