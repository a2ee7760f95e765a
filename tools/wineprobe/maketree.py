#!/usr/bin/env python3
"""Builds the fixture tree the probe runs against (default /tmp/quillora-probe-tree),
the same kinds of entries the platform tests make."""
import os, shutil, socket, sys

root = sys.argv[1] if len(sys.argv) > 1 else "/tmp/quillora-probe-tree"
if os.path.exists(root):
    for base, dirs, files in os.walk(root):
        for d in dirs:
            try: os.chmod(os.path.join(base, d), 0o755)
            except OSError: pass
    shutil.rmtree(root)
d = os.path.join(root, "d")
def at(p): return os.path.join(d, p)
def mkdir(p, mode=0o755): os.mkdir(at(p)); os.chmod(at(p), mode)
def mkfile(p, mode=0o644, size=0):
    with open(at(p), "wb") as f: f.truncate(size)
    os.chmod(at(p), mode)
def dos(p, word): os.setxattr(at(p), "user.DOSATTRIB", b"0x%x" % word)

os.makedirs(d)
for p in ["Photos", "Photos/2005", "Photos/.hid", "Photos/dosHidden", "Photos/sub.d",
          "Mixed", "Mixed/case", "Mixed/Case", "Modes", "Dos"]:
    mkdir(p)
for p in ["Photos/a.jpg", "Photos/B.JPG", "Photos/c.jpeg", "Photos/noext", "Photos/x.jpg.jpg",
          "Photos/.dotjpg.jpg", "Photos/two.dots.txt", "Photos/IMG_2.jpg", "Photos/IMG_10.jpg",
          "Photos/onlyhere.jpg", "Mixed/case/lower.txt", "Mixed/Case/upper.txt",
          "noext", "a.jpg", "Dos/normal", "Dos/noindex", "Dos/system", "Dos/zero", "Dos/readonly",
          "Dos/archive", "trail. ", "trail."]:
    mkfile(p)
dos("Photos/dosHidden", 0x12)
for name, word in [("normal", 0x80), ("noindex", 0x2000), ("system", 0x4), ("zero", 0),
                   ("readonly", 0x21), ("archive", 0x20)]:
    dos("Dos/" + name, word)
mkdir("Photos/ReadOnly", 0o555)
# Links
os.symlink("nowhere", at("dangling"))
os.symlink("dangling.jpg.target", at("dangling.jpg"))
os.symlink("loop", at("loop"))
os.symlink("loopb", at("loopa")); os.symlink("loopa", at("loopb"))
os.symlink("Photos", at("linkdir"))
os.symlink("noext", at("linkfile"))
os.symlink("/dev/null", at("linkdev"))
os.mkdir(at("Links")); open(at("Links/cat.jpg"), "w").close()
os.symlink("gone.jpg", at("Links/CAT.JPG"))
# Special files
os.mkfifo(at("fifo"), 0o644)
os.mkfifo(at("rofifo"), 0o444)
os.mkfifo(at(".hidfifo"), 0o644)
s = socket.socket(socket.AF_UNIX); s.bind(at("sock")); s.close()
# Modes
for name, mode in [("f0644", 0o644), ("f0464", 0o464), ("f0444", 0o444), ("f0200", 0o200),
                   ("f0020", 0o020), ("f0002", 0o002), ("f0000", 0o000)]:
    mkfile("Modes/" + name, 0o644); os.chmod(at("Modes/" + name), mode)
for name, mode in [("d0755", 0o755), ("d0575", 0o575), ("d0555", 0o555), ("d0757", 0o757)]:
    mkdir("Modes/" + name)
    mkdir("Modes/" + name + "/inner")
    os.chmod(at("Modes/" + name), mode)
mkfile("Modes/dosOverMode", 0o644); dos("Modes/dosOverMode", 0x20); os.chmod(at("Modes/dosOverMode"), 0o444)
print(root)
