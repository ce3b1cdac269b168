"""A build backend for the one-module binding, with the standard library alone.

pip calls build_wheel (and build_sdist for a source archive); the wheel holds
vortiff.py and its metadata, read from pyproject.toml beside it."""
import base64
import hashlib
import io
import os
import re
import tarfile
import zipfile

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MODULE = "vortiff.py"


def _project():
    with open(os.path.join(HERE, "pyproject.toml"), encoding="utf-8") as f:
        text = f.read()
    project = text[text.index("[project]"):]
    fields = dict(re.findall(r'^(name|version|description|requires-python) = "([^"]*)"', project, re.M))
    return fields


def _metadata(project):
    lines = ["Metadata-Version: 2.1", "Name: " + project["name"], "Version: " + project["version"],
             "Summary: " + project["description"], "Requires-Python: " + project["requires-python"],
             "Provides-Extra: numpy", 'Requires-Dist: numpy; extra == "numpy"']
    return ("\n".join(lines) + "\n").encode()


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d" % (name, digest, len(data))


def _distribution(project):
    return "%s-%s" % (project["name"], project["version"])


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    project = _project()
    info = _distribution(project) + ".dist-info"
    with open(os.path.join(HERE, MODULE), "rb") as f:
        files = {MODULE: f.read()}
    files[info + "/METADATA"] = _metadata(project)
    files[info + "/WHEEL"] = b"Wheel-Version: 1.0\nGenerator: wheel_builder\nRoot-Is-Purelib: true\nTag: py3-none-any\n"
    record = [_record_line(name, data) for name, data in files.items()] + [info + "/RECORD,,"]
    files[info + "/RECORD"] = ("\n".join(record) + "\n").encode()
    name = _distribution(project) + "-py3-none-any.whl"
    with zipfile.ZipFile(os.path.join(wheel_directory, name), "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in files.items():
            wheel.writestr(path, data)
    return name


def build_sdist(sdist_directory, config_settings=None):
    project = _project()
    root = _distribution(project)
    name = root + ".tar.gz"
    with tarfile.open(os.path.join(sdist_directory, name), "w:gz") as archive:
        for path in ("pyproject.toml", MODULE, "build_backend/wheel_builder.py"):
            archive.add(os.path.join(HERE, path), arcname=root + "/" + path)
        info = tarfile.TarInfo(root + "/PKG-INFO")
        data = _metadata(project)
        info.size = len(data)
        archive.addfile(info, io.BytesIO(data))
    return name
