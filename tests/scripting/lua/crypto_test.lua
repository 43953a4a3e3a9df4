-- The crypto and file helpers as scripts call them: byte strings with zeros travel whole, every
-- failure is nil, and file names reach only the script folders.

local checks = require('checks')
local eq = checks.eq
local check = checks.ok

local function hex(bytes)
    return (bytes:gsub('.', function(c) return string.format('%02x', c:byte()) end))
end

eq(bt.Crypto:getAES256KeyLength(), 32, 'the key length')

-- ---- AES: 16 bytes give 32, nothing gives one block, a round trip keeps zero bytes ----
local sixteen = string.rep('\0', 16)
local cipher = bt.Crypto:encryptAES256(sixteen, 16, 'key12', 5)
eq(#cipher, 32, 'a whole block of plain text gains a block of padding')
eq(bt.Crypto:decryptAES256(cipher, #cipher, 'key12', 5), sixteen, 'and comes back, zeros and all')
eq(hex(bt.Crypto:encryptAES256('', 0, 'key12', 5)), '496f611a3bad74fb6b69940a97022343', 'empty: one block')
eq(hex(bt.Crypto:encryptAES256('hello', 5, 'key12\0\0', 7)), '003f2880c74a01ceddf9148b65d14eee',
   'a short key is padded with zero bytes')
eq(bt.Crypto:decryptAES256(cipher, #cipher, 'other', 5), nil, 'a wrong key gives nil')
eq(#bt.Crypto:encryptAES256('hello', 1000, 'key12', 1000), 16, 'a length beyond the string reads only the string')

-- ---- XXTEA round trip ----
local sealed = bt.Crypto:encryptXXTEA('a\0b payload', 11, 'sixteen byte key', 16)
check(sealed and #sealed > 0, 'XXTEA enciphers')
eq(bt.Crypto:decryptXXTEA(sealed, #sealed, 'sixteen byte key', 16), 'a\0b payload', 'and deciphers')

-- ---- Base64 ----
eq(bt.Crypto:encodeBase64('\0\255\254', 3), 'AP/+', 'bytes with a zero encode')
eq(bt.Crypto:encodeBase64('', 0), nil, 'an empty input is nil')
eq(bt.Crypto:decodeBase64('Zm9v YmFy'), 'foo', 'decoding stops at a blank')
eq(bt.Crypto:decodeBase64('==='), nil, 'nothing decodable is nil')

-- ---- MD5 digests every byte ----
eq(bt.Crypto:MD5('a\0b'), '70350f6027bce3713f6b76473084309b', 'a zero byte in the middle is digested too')
eq(bt.Crypto:MD5('a\0b', false), '70350f6027bce3713f6b76473084309b', 'hex when the flag is false')
eq(hex(bt.Crypto:MD5('abc', true)), '900150983cd24fb0d6963f7d28e17f72', 'raw bytes when it is true')

-- ---- files: the script folders only ----
local data = string.rep('x\0', 700)  -- more than one 1,024-byte piece
testhost.writeFile('helpers/blob.bin', data)
testhost.writeFile('helpers/empty.bin', '')
eq(bt.HelperFunc:getFileData('helpers/blob.bin'), data, 'the whole file, zeros included')
eq(bt.HelperFunc:getFileData(testhost.scratchPath() .. 'helpers/blob.bin'), data, 'by its full path too')
eq(bt.HelperFunc:getFileData('helpers/empty.bin'), nil, 'an empty file is nil')
eq(bt.HelperFunc:getFileData('helpers/none.bin'), nil, 'a missing file is nil')
eq(bt.Crypto:MD5File('helpers/blob.bin'), bt.Crypto:MD5(data), 'the file digest equals the bytes digest')
for _, name in ipairs({'/etc/passwd', 'helpers/../../../../../../etc/passwd', '/proc/self/environ'}) do
    eq(bt.HelperFunc:getFileData(name), nil, name .. ' lies outside the script folders')
    eq(bt.Crypto:MD5File(name), nil, name .. ' is not digested')
end
