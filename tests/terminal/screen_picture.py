"""A picture of a pyte screen as a terminal program would show it: each cell
in its colours (the eight ANSI colours, bright when bold), the characters in
DejaVu Sans Mono, the frame lines and shades drawn as shapes so that they
join from cell to cell whatever the font's metrics, and the cursor."""

from PIL import Image, ImageDraw, ImageFont

FONT_FOLDER = '/usr/share/fonts/truetype/dejavu/'
FONT_SIZE = 16

# Columns: pyte's colour name, normal, bright.
PALETTE = {
    'black':   ((0, 0, 0),       (85, 85, 85)),
    'red':     ((170, 0, 0),     (255, 85, 85)),
    'green':   ((0, 170, 0),     (85, 255, 85)),
    'brown':   ((170, 85, 0),    (255, 255, 85)),
    'blue':    ((0, 0, 170),     (85, 85, 255)),
    'magenta': ((170, 0, 170),   (255, 85, 255)),
    'cyan':    ((0, 170, 170),   (85, 255, 255)),
    'white':   ((170, 170, 170), (255, 255, 255)),
}
DEFAULT_FOREGROUND, DEFAULT_BACKGROUND = 'white', 'black'

# The line-drawing characters as the sides of the cell's centre they reach.
# Columns: character, (left, right, up, down).
LINES = {
    '─': (1, 1, 0, 0), '│': (0, 0, 1, 1),
    '┌': (0, 1, 0, 1), '┐': (1, 0, 0, 1), '└': (0, 1, 1, 0), '┘': (1, 0, 1, 0),
    '├': (0, 1, 1, 1), '┤': (1, 0, 1, 1), '┬': (1, 1, 0, 1), '┴': (1, 1, 1, 0), '┼': (1, 1, 1, 1),
}
# Shades as the share of the foreground in the cell. Columns: character, share.
SHADES = {'█': 1.0, '▓': 0.75, '▒': 0.5, '░': 0.25}


def colour(name, bright, fallback):
    if name.startswith('bright'):
        name, bright = name[len('bright'):], True
    if name in PALETTE:
        return PALETTE[name][1 if bright else 0]
    if len(name) == 6:  # 256 colours and true colour come as hex
        try:
            return tuple(int(name[i:i + 2], 16) for i in (0, 2, 4))
        except ValueError:
            pass
    return PALETTE[fallback][1 if bright else 0]


def mix(a, b, share):
    return tuple(round(x * share + y * (1 - share)) for x, y in zip(a, b))


def picture(screen, path):
    regular = ImageFont.truetype(FONT_FOLDER + 'DejaVuSansMono.ttf', FONT_SIZE)
    bold = ImageFont.truetype(FONT_FOLDER + 'DejaVuSansMono-Bold.ttf', FONT_SIZE)
    ascent, descent = regular.getmetrics()
    width, height = round(regular.getlength('M')), ascent + descent
    image = Image.new('RGB', (screen.columns * width, screen.lines * height))
    draw = ImageDraw.Draw(image)
    for row in range(screen.lines):
        line = screen.buffer[row]
        for column in range(screen.columns):
            cell = line[column]
            fg = colour(cell.fg, cell.bold, DEFAULT_FOREGROUND)
            bg = colour(cell.bg, False, DEFAULT_BACKGROUND)
            if cell.reverse:
                fg, bg = bg, fg
            x, y = column * width, row * height
            box = (x, y, x + width - 1, y + height - 1)
            draw.rectangle(box, fill=bg)
            character = cell.data
            if character in LINES:
                left, right, up, down = LINES[character]
                cx, cy = x + width // 2, y + height // 2
                if left or right:
                    draw.line((x if left else cx, cy, x + width - 1 if right else cx, cy), fill=fg)
                if up or down:
                    draw.line((cx, y if up else cy, cx, y + height - 1 if down else cy), fill=fg)
            elif character in SHADES:
                draw.rectangle(box, fill=mix(fg, bg, SHADES[character]))
            elif character.strip():
                draw.text((x, y), character, font=bold if cell.bold else regular, fill=fg)
    if not screen.cursor.hidden and screen.cursor.y < screen.lines and screen.cursor.x < screen.columns:
        x, y = screen.cursor.x * width, screen.cursor.y * height
        draw.rectangle((x, y + height - 3, x + width - 1, y + height - 1), fill=PALETTE['white'][1])
    image.save(path)
