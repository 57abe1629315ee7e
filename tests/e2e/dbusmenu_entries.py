# Reads gdbus's text form of a dbusmenu GetLayout answer from stdin and prints the top level's
# children as "<id>|<label>|<type>|<toggle-state>" lines.
import re
import sys

text = sys.stdin.read()
for match in re.finditer(r"<\((\d+), \{([^}]*)\}, @av \[\]\)>", text):
    props = dict(re.findall(r"'([a-z-]+)': <([^>]*)>", match.group(2)))
    label = props.get("label", "").strip("'") if "label" in props else ""
    print("|".join([match.group(1), label, props.get("type", "").strip("'"), props.get("toggle-state", "")]))
