"""What the web build's checks read of a linked .wasm: its imports, its
functions with their names (the link keeps them: --profiling-funcs), the
table, and the calls in each function's code. Read from the binary format
itself, section by section, so that nothing depends on the text a
disassembler prints."""

class Malformed(Exception):
    pass


class Reader:
    def __init__(self, data, at=0, end=None):
        self.data, self.at = data, at
        self.end = len(data) if end is None else end

    def byte(self):
        if self.at >= self.end:
            raise Malformed("ends early")
        value = self.data[self.at]
        self.at += 1
        return value

    def _leb128(self):
        """A LEB128 number's bits, their count, and its last byte."""
        result = shift = 0
        while True:
            value = self.byte()
            result |= (value & 0x7F) << shift
            shift += 7
            if value < 0x80:
                return result, shift, value

    def unsigned(self):
        return self._leb128()[0]

    def signed(self):
        result, shift, last = self._leb128()
        return result - (1 << shift) if last & 0x40 else result

    def name(self):
        size = self.unsigned()
        text = self.data[self.at:self.at + size].decode("utf-8")
        self.at += size
        return text

    def skip(self, size):
        self.at += size

    def limits(self):
        if self.byte() & 1:
            self.unsigned()
        self.unsigned()


class Module:
    """imports: [(module, field, type index)] of the imported functions, in
    index order; types[i]: a function type, (params, results); functions:
    the type index of every function, imported ones first; names: index ->
    name; table: the function indices the element segments put in the
    table; code: index -> (start, end) of each defined function's body;
    start: the start function's index, if it has one; data_segments: the
    bytes of each data segment."""

    def __init__(self, data):
        if data[:8] != b"\0asm\1\0\0\0":
            raise Malformed("not a WebAssembly module")
        self.data = data
        self.types, self.imports, self.functions = [], [], []
        self.names, self.table, self.code, self.exports = {}, [], {}, {}
        self.start = []
        self.data_segments = []
        reader = Reader(data, 8)
        while reader.at < len(data):
            section = reader.byte()
            size = reader.unsigned()
            body = Reader(data, reader.at, reader.at + size)
            reader.skip(size)
            {1: self._types, 2: self._imports, 3: self._functions, 7: self._exports,
             8: self._start, 9: self._elements, 10: self._code, 11: self._data,
             0: self._custom}.get(section, lambda _: None)(body)

    def _types(self, body):
        for _ in range(body.unsigned()):
            if body.byte() != 0x60:
                raise Malformed("a type that is no function type")
            params = tuple(body.byte() for _ in range(body.unsigned()))
            results = tuple(body.byte() for _ in range(body.unsigned()))
            self.types.append((params, results))

    def _imports(self, body):
        for _ in range(body.unsigned()):
            module, field, kind = body.name(), body.name(), body.byte()
            if kind == 0:
                type_index = body.unsigned()
                self.imports.append((module, field, type_index))
                self.functions.append(type_index)
            elif kind == 1:
                body.byte()
                body.limits()
            elif kind == 2:
                body.limits()
            elif kind == 3:
                body.skip(2)
            else:
                raise Malformed(f"an import of kind {kind}")

    def _functions(self, body):
        self.functions.extend(body.unsigned() for _ in range(body.unsigned()))

    def _exports(self, body):
        for _ in range(body.unsigned()):
            name, kind, index = body.name(), body.byte(), body.unsigned()
            if kind == 0:
                self.exports[name] = index

    def _start(self, body):
        self.start = [body.unsigned()]

    def _elements(self, body):
        for _ in range(body.unsigned()):
            flags = body.unsigned()
            if flags not in (0, 2):
                raise Malformed(f"an element segment of form {flags}")
            if flags == 2:
                body.unsigned()  # the table
            if flags in (0, 2):
                skip_constant(body)
            if flags == 2:
                body.byte()  # the element kind: functions
            self.table.extend(body.unsigned() for _ in range(body.unsigned()))

    def _code(self, body):
        first = len(self.imports)
        for at in range(body.unsigned()):
            size = body.unsigned()
            self.code[first + at] = (body.at, body.at + size)
            body.skip(size)

    def _data(self, body):
        for _ in range(body.unsigned()):
            flags = body.unsigned()
            if flags not in (0, 1, 2):
                raise Malformed(f"a data segment of form {flags}")
            if flags == 2:
                body.unsigned()  # the memory
            if flags in (0, 2):
                skip_constant(body)
            size = body.unsigned()
            self.data_segments.append(self.data[body.at:body.at + size])
            body.skip(size)

    def _custom(self, body):
        if body.name() != "name":
            return
        while body.at < body.end:
            kind, size = body.byte(), body.unsigned()
            if kind == 1:
                part = Reader(self.data, body.at, body.at + size)
                for _ in range(part.unsigned()):
                    index = part.unsigned()
                    self.names[index] = part.name()
            body.skip(size)

    def name(self, index):
        return self.names.get(index, f"function {index}")

    def calls(self, index):
        """The function's direct calls (function indices), the types of its
        calls through the table, and the globals it reads or writes."""
        start, end = self.code[index]
        body = Reader(self.data, start, end)
        for _ in range(body.unsigned()):  # the locals
            body.unsigned()
            body.byte()
        direct, indirect, globals_used = set(), set(), set()
        while body.at < body.end:
            skip_instruction(body, direct, indirect, globals_used)
        return direct, indirect, globals_used


def skip_constant(body):
    """A constant expression (an element segment's offset) up to its end."""
    while True:
        opcode = body.byte()
        if opcode == 0x0B:
            return
        if opcode in (0x41, 0x42):
            body.signed()
        elif opcode == 0x23:
            body.unsigned()
        else:
            raise Malformed(f"opcode {opcode:#x} in a constant expression")


# opcodes by the immediates that follow them
_NONE = set(range(0x45, 0xC5)) | {0x00, 0x01, 0x05, 0x0B, 0x0F, 0x1A, 0x1B, 0xD1}
_ONE_INDEX = {0x0C, 0x0D, 0x20, 0x21, 0x22, 0x25, 0x26, 0xD2}
_MEMORY = set(range(0x28, 0x3F))


def skip_instruction(body, direct, indirect, globals_used):
    opcode = body.byte()
    if opcode in _NONE:
        return
    if opcode in (0x02, 0x03, 0x04):  # block, loop, if: a block type
        if body.data[body.at] in (0x40, 0x7F, 0x7E, 0x7D, 0x7C, 0x7B, 0x70, 0x6F):
            body.byte()
        else:
            body.signed()
    elif opcode in (0x10, 0x12):  # call, return_call
        direct.add(body.unsigned())
    elif opcode in (0x11, 0x13):  # call_indirect, return_call_indirect
        indirect.add(body.unsigned())
        body.unsigned()
    elif opcode in (0x23, 0x24):  # global.get, global.set
        globals_used.add(body.unsigned())
    elif opcode in _ONE_INDEX:
        body.unsigned()
    elif opcode == 0x0E:  # br_table
        for _ in range(body.unsigned() + 1):
            body.unsigned()
    elif opcode == 0x1C:  # select with types
        for _ in range(body.unsigned()):
            body.byte()
    elif opcode in _MEMORY:
        body.unsigned()
        body.unsigned()
    elif opcode in (0x3F, 0x40, 0xD0):  # memory.size, memory.grow, ref.null
        body.byte()
    elif opcode == 0x41 or opcode == 0x42:
        body.signed()
    elif opcode == 0x43:
        body.skip(4)
    elif opcode == 0x44:
        body.skip(8)
    elif opcode == 0xFC:
        skip_prefixed(body)
    else:
        raise Malformed(f"opcode {opcode:#x} at byte {body.at - 1}")


def skip_prefixed(body):
    sub = body.unsigned()
    if sub <= 7:  # the saturating truncations
        return
    immediates = {8: 2, 9: 1, 10: 2, 11: 1, 12: 2, 13: 1, 14: 2, 15: 1, 16: 1, 17: 1}
    if sub not in immediates:
        raise Malformed(f"opcode 0xfc {sub}")
    for _ in range(immediates[sub]):
        body.unsigned()


def read(path):
    with open(path, "rb") as file:
        return Module(file.read())

