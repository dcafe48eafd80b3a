; A DOS program for the tests, standing in for a DOS compiler tool: writes its command tail
; and the current DOS folder to its standard output and to the file LOG_NAME in the current
; folder, then exits with EXIT_CODE. Both are fixed when it is assembled:
;   nasm -f bin -DEXIT_CODE=3 -DLOG_NAME='"ENEMIES.LOG"' -o ENEMIES.EXE dos_tool.asm
; -DNO_FINAL_BREAK leaves the last line without its line break; -DFOREVER makes it never end
; once it has written its lines; -DCHATTER makes it write lines without end.
; The MZ header is written out here; the program is one segment for code, data and stack.
%ifndef EXIT_CODE
%define EXIT_CODE 0
%endif
%ifndef LOG_NAME
%define LOG_NAME "TOOL.LOG"
%endif

bits 16

section header start=0
    db 'MZ'
    dw image_size % 512             ; bytes in the last page
    dw (image_size + 511) / 512     ; pages
    dw 0                            ; relocations
    dw header_size / 16             ; header paragraphs
    dw (stack_size + 15) / 16       ; minimum extra paragraphs
    dw 0xFFFF                       ; maximum extra paragraphs
    dw 0                            ; SS, relative to the image
    dw code_size + stack_size       ; SP
    dw 0                            ; checksum
    dw start                        ; IP
    dw 0                            ; CS, relative to the image
    dw 0x1C                         ; relocation table offset
    dw 0                            ; overlay
    align 16, db 0
header_size equ $ - $$

section code follows=header vstart=0
start:
    mov ax, cs
    mov ds, ax
    mov [psp], es
    ; the command tail, from the PSP
    push ds
    pop es
    mov di, tail
    push ds
    mov ds, [psp]
    mov si, 0x81
    xor cx, cx
    mov cl, [0x80]
    rep movsb
    pop ds
    mov ax, di
    sub ax, tail
    mov [tail_len], ax
    ; the current drive and folder
    mov ah, 0x19
    int 0x21
    add al, 'A'
    mov [drive], al
    mov ah, 0x47
    xor dl, dl
    mov si, folder
    int 0x21
    ; the log
    mov ah, 0x3C
    xor cx, cx
    mov dx, log_name
    int 0x21
    jc .no_log
    mov [log], ax
.no_log:
    mov bx, 1
    call report
    mov bx, [log]
    test bx, bx
    jz .done
    call report
    mov ah, 0x3E
    int 0x21
.done:
%ifdef CHATTER
.chatter:
    mov bx, 1
    mov dx, chatter_line
    mov cx, chatter_line_len
    call write
    jmp .chatter
%endif
%ifdef FOREVER
.forever:
    jmp .forever
%endif
    mov ax, 0x4C00 | EXIT_CODE
    int 0x21

; writes "tail=...", "folder=..." to handle BX
report:
    mov dx, tail_key
    mov cx, tail_key_len
    call write
    mov dx, tail
    mov cx, [tail_len]
    call write
    mov dx, crlf
    mov cx, 2
    call write
    mov dx, folder_key
    mov cx, folder_key_len
    call write
    mov di, folder
    xor cx, cx
.len:
    cmp byte [di], 0
    je .got
    inc di
    inc cx
    jmp .len
.got:
    mov dx, folder
    call write
%ifndef NO_FINAL_BREAK
    mov dx, crlf
    mov cx, 2
    call write
%endif
    ret

write:
    mov ah, 0x40
    int 0x21
    ret

tail_key: db "tail="
tail_key_len equ $ - tail_key
folder_key: db "folder="
drive: db "?:\"
folder_key_len equ $ - folder_key
crlf: db 13, 10
chatter_line: times 254 db 'c'
    db 13, 10
chatter_line_len equ $ - chatter_line
log_name: db LOG_NAME, 0
psp: dw 0
log: dw 0
tail_len: dw 0
tail: times 128 db 0
folder: times 68 db 0
code_size equ $ - $$
stack_size equ 512

image_size equ header_size + code_size
