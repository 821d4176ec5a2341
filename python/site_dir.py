"""Prints where, relative to an installation prefix, this interpreter finds packages.

    usage: python3 site_dir.py PREFIX

The prefix of the interpreter itself on Debian (/usr) gives Debian's own package
directory, lib/python3/dist-packages. Another prefix gives the shortest of the
interpreter's site directories under it (/usr/local: lib/python3.X/dist-packages on
Debian). A prefix holding none of them gives the standard scheme's
lib/python3.X/site-packages, which is then to be put on PYTHONPATH.
"""

import os
import site
import sys
import sysconfig

prefix = os.path.normpath(os.path.abspath(sys.argv[1]))
if (prefix == os.path.normpath(sys.base_prefix)
        and "deb_system" in sysconfig.get_scheme_names()):
    path = sysconfig.get_path("platlib", "deb_system")
else:
    under = [p for p in site.getsitepackages()
             if os.path.commonpath([os.path.normpath(p), prefix]) == prefix]
    if under:
        path = min(under, key=lambda p: os.path.relpath(p, prefix).count(os.sep))
    else:
        path = sysconfig.get_path("platlib", "posix_prefix",
                                  vars={"base": prefix, "platbase": prefix})
print(os.path.relpath(path, prefix))
