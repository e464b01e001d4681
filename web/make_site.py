#!/usr/bin/env python3
"""Build step of the browser build: the site folder, exactly the files to serve.

Usage: make_site.py WEB_SOURCE_DIR BUILT_DIR SITE_DIR LICENSE_FILE

Copies the page (WEB_SOURCE_DIR), the program and its data and the icons (BUILT_DIR) into
SITE_DIR, which is emptied first; writes the notices page from the program's licence
(LICENSE_FILE) and the Debian packages' copyright files of the fonts the data carries; names the
build by a hash of all its files and writes that name into the page and the service worker,
which also gets every file's hash.
"""

import gzip
import hashlib
import html
import json
import pathlib
import shutil
import sys

PAGE_FILES = ["index.html", "page.js", "manifest.webmanifest"]
BUILT_FILES = ["bookshop.js", "bookshop.wasm", "bookshop.data",
               "icon-192.png", "icon-512.png", "icon-maskable-512.png"]
SERVICE_WORKER = "service-worker.js"
NOTICES = "notices.html"
BUILD_MARK = "@BUILD@"
FILES_MARK = "@FILES@"

# What the page's data carries from Debian's packages, and where their notices are.
FONT_NOTICES = [
    ("The Hershey fonts (Debian package hershey-fonts-data)",
     "/usr/share/doc/hershey-fonts-data/copyright"),
    ("The VGA console font (Debian package console-setup-linux)",
     "/usr/share/doc/console-setup-linux/copyright"),
    ("The VGA console font's sources (Debian package console-setup-linux)",
     "/usr/share/doc/console-setup-linux/copyright.fonts.gz"),
]


def read_text(path):
    data = pathlib.Path(path).read_bytes()
    if path.endswith(".gz"):
        data = gzip.decompress(data)
    return data.decode("utf-8")


def notices_page(license_file):
    # The program's licence is named as in its source tree: where the tree lies on the building
    # machine is no part of the site (and would change the build's name).
    sections = [("Book Shop", license_file, pathlib.Path(license_file).name)]
    sections.extend((title, path, path.removesuffix(".gz")) for title, path in FONT_NOTICES)
    body = "".join(
        "<h2>{}</h2>\n<p class=\"from\">{}</p>\n<pre>{}</pre>\n".format(
            html.escape(title), html.escape(shown), html.escape(read_text(path)))
        for title, path, shown in sections)
    return ("<!doctype html>\n"
            "<!-- The notices of what the page carries: written by web/make_site.py. -->\n"
            "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>Book Shop: notices</title>\n"
            "<style>body { margin: 16px; background: #000; color: #ccc; "
            "font: 16px/1.45 system-ui, sans-serif; } h1, h2 { color: #fff; } "
            "a { color: #5ff; } .from { color: #888; } "
            "pre { white-space: pre-wrap; font: 13px/1.35 monospace; }</style>\n"
            "</head>\n<body>\n<h1>Notices</h1>\n"
            "<p><a href=\"./\">Back to Book Shop</a>. The page carries the program, the "
            "stroked Hershey fonts and the VGA console font; their licences follow, as "
            "their packages give them.</p>\n" + body + "</body>\n</html>\n")


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def main(arguments):
    if len(arguments) != 4:
        sys.exit("usage: make_site.py WEB_SOURCE_DIR BUILT_DIR SITE_DIR LICENSE_FILE")
    source, built, site = (pathlib.Path(argument) for argument in arguments[:3])
    license_file = arguments[3]

    contents = {name: (source / name).read_bytes() for name in PAGE_FILES}
    contents.update({name: (built / name).read_bytes() for name in BUILT_FILES})
    contents[NOTICES] = notices_page(license_file).encode("utf-8")

    # The build is named by the page as it is before its build's name is written into it;
    # the service worker then checks the page as it is served.
    hashes = {name: sha256(data) for name, data in sorted(contents.items())}
    listing = "".join("{} {}\n".format(name, digest) for name, digest in hashes.items())
    build = sha256(listing.encode("utf-8"))[:16]
    contents["index.html"] = contents["index.html"].replace(
        BUILD_MARK.encode(), build.encode())
    hashes["index.html"] = sha256(contents["index.html"])
    worker = (source / SERVICE_WORKER).read_text(encoding="utf-8")
    contents[SERVICE_WORKER] = (worker.replace(BUILD_MARK, build)
                                .replace(FILES_MARK, json.dumps(hashes, indent=4))
                                .encode("utf-8"))

    if site.exists():
        shutil.rmtree(site)
    site.mkdir(parents=True)
    for name, data in contents.items():
        (site / name).write_bytes(data)


if __name__ == "__main__":
    main(sys.argv[1:])
