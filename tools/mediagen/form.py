"""The stored window description TFORM1, in the text form the program's form reader parses."""

import struct


def picture_data(bmp):
    """The picture as the window description carries it: "TBitmap" behind its length byte, the
    file's 32-bit little-endian length, then the file."""
    return bytes((7,)) + b"TBitmap" + struct.pack("<I", len(bmp)) + bmp


def _hex_block(data, indent, per_line=32):
    lines = [data[i:i + per_line].hex().upper() for i in range(0, len(data), per_line)]
    return "{\n" + "\n".join(indent + line for line in lines) + "}"


def window_description(dog_bmp, cat_bmp):
    pad = "      "
    return "\n".join([
        "object Form1: TForm1",
        "  Left = -10",
        "  Top = 0",
        "  BorderIcons = []",
        "  BorderStyle = bsNone",
        "  ClientHeight = 696",
        "  ClientWidth = 1028",
        "  Color = clMaroon",
        "  Font.Height = -11",
        "  Font.Name = 'MS Sans Serif'",
        "  KeyPreview = True",
        "  WindowState = wsMaximized",
        "  OnActivate = FormActivate",
        "  OnClose = FormClose",
        "  OnCreate = FormCreate",
        "  OnKeyDown = FormKeyDown",
        "  OnKeyPress = FormKeyPress",
        "  object imgCao: TImage",
        "    Left = 156",
        "    Top = 59",
        "    Width = 241",
        "    Height = 302",
        "    AutoSize = True",
        "    Picture.Data = " + _hex_block(picture_data(dog_bmp), pad),
        "    Transparent = True",
        "    OnMouseDown = imgCaoMouseDown",
        "    OnMouseMove = imgCaoMouseMove",
        "  end",
        "  object imgGato: TImage",
        "    Left = 431",
        "    Top = 97",
        "    Width = 250",
        "    Height = 236",
        "    AutoSize = True",
        "    Picture.Data = " + _hex_block(picture_data(cat_bmp), pad),
        "    ShowHint = False",
        "    Transparent = True",
        "    Visible = False",
        "    OnMouseDown = imgGatoMouseDown",
        "    OnMouseMove = imgGatoMouseMove",
        "  end",
        "end",
        "",
    ]).encode("ascii")
