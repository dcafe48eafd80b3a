; RUNNER.COM, which DOSBox runs in place of the tool: "E:\RUNNER.COM D:\TOOL.EXE ARGS" loads
; D:\TOOL.EXE with the command tail " ARGS" and writes how that went into E:, because DOS's
; command interpreter leaves the exit code alone when it cannot load a program at all:
;   E:\EXIT.TXT  the tool's exit code, three digits ("003"), once it ran;
;   E:\FAIL.TXT  "EXEC" and DOS's error number ("EXEC 008") when it could not be loaded.
; Its bytes are in dosbox_host.cpp; assemble with: nasm -f bin -o RUNNER.COM runner.asm
bits 16
org 0x100

start:
    mov sp, stack_top
    ; Give back all memory beyond this program, or there is none for the tool.
    mov bx, end_of_program + 15
    mov cl, 4
    shr bx, cl
    mov ah, 0x4A
    int 0x21
    ; The command tail: blanks, the tool's path, then what the tool gets.
    mov si, 0x81
    xor cx, cx
    mov cl, [0x80]
.skip:
    jcxz .empty
    lodsb
    dec cx
    cmp al, ' '
    je .skip
    dec si
    inc cx
    jmp .path
.empty:
    jmp .no_path
.path:
    mov di, path
.copy:
    jcxz .copied
    mov al, [si]
    cmp al, ' '
    je .copied
    cmp al, 13
    je .copied
    stosb
    inc si
    dec cx
    jmp .copy
.copied:
    mov byte [di], 0
    mov [tail], cl
    mov di, tail + 1
    rep movsb
    mov byte [di], 13
    ; The two file control blocks, from the tool's first two arguments, as DOS fills them.
    mov si, tail + 1
    mov di, fcb1
    mov ax, 0x2901
    int 0x21
    mov di, fcb2
    mov ax, 0x2901
    int 0x21
    mov word [block], 0
    mov word [block + 2], tail
    mov [block + 4], cs
    mov word [block + 6], fcb1
    mov [block + 8], cs
    mov word [block + 10], fcb2
    mov [block + 12], cs
    mov [saved_sp], sp
    mov dx, path
    mov bx, block
    mov ax, 0x4B00
    int 0x21
    ; Older DOS versions leave only CS and IP as they were.
    cli
    mov bx, cs
    mov ss, bx
    mov sp, [cs:saved_sp]
    sti
    mov ds, bx
    mov es, bx
    jc .not_loaded
    mov ah, 0x4D
    int 0x21
    mov di, exit_code
    call three_digits
    mov dx, exit_name
    mov si, exit_code
    mov cx, 5
    call write_file
    mov ax, 0x4C00
    int 0x21
.no_path:
    mov al, 0
.not_loaded:
    mov di, error_number
    call three_digits
    mov dx, fail_name
    mov si, failure
    mov cx, failure_size
    call write_file
    mov ax, 0x4C01
    int 0x21

; AL as three decimal digits at DI.
three_digits:
    xor ah, ah
    mov bl, 100
    div bl
    add al, '0'
    stosb
    mov al, ah
    xor ah, ah
    mov bl, 10
    div bl
    add al, '0'
    stosb
    mov al, ah
    add al, '0'
    stosb
    ret

; Writes CX bytes at SI into a new file named at DX.
write_file:
    push cx
    mov ah, 0x3C
    xor cx, cx
    int 0x21
    pop cx
    jc .done
    mov bx, ax
    mov dx, si
    mov ah, 0x40
    int 0x21
    mov ah, 0x3E
    int 0x21
.done:
    ret

exit_name: db "E:\EXIT.TXT", 0
fail_name: db "E:\FAIL.TXT", 0
exit_code: db "000", 13, 10
failure: db "EXEC "
error_number: db "000", 13, 10
failure_size equ $ - failure

section .bss
saved_sp: resw 1
block: resw 7
path: resb 130
tail: resb 130
fcb1: resb 40
fcb2: resb 40
stack: resb 512
stack_top:
end_of_program:
